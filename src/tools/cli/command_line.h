// The command-line jobs (--backup, --compare, --restore, --record, --get, --set): the
// engine runs without panels or a window; what the job can check (its file, its value) is
// checked first, then its port is opened as "Configure" opens it; the job waits for the
// controller, does its work through the link, prints its progress and a one-line result,
// and ends the program with its exit status. SIGINT or SIGTERM ends it within a second.
#pragma once

#include "tools/cli/job_context.h"
#include "tools/cli/options.h"

#include <string>

constexpr long long CONTROLLER_ANSWERS_WITHIN_MS = 10000;
// Through a serial device server a silence is said sooner: the server took the connection
// and nothing comes back through it (the failure said within 5 s of asking).
constexpr long long SERVER_ANSWERS_WITHIN_MS = 4500;

// Runs the job on the engine without panels; its exit status.
int RunCommandLineJob(const AppOptions &options);

// Waits for the controller on the open port to answer (readings: for its live readings to
// come) within 10 s (4.5 s through a network port); 0, or the failure's status with its
// message said.
int WaitForController(const std::string &device, bool readings);
