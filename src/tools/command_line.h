// The command-line jobs (--backup, --compare, --restore, --record): the engine runs
// without panels or a window, its port opened as "Configure" does; the job waits for the
// controller, does its work through the link, prints its progress and a one-line result,
// and ends the program with its exit status.
#pragma once

#include "app/options.h"

// Exit statuses of the jobs.
constexpr int EXIT_DIFFERENT = 1;    // --compare: the file and the controller differ
constexpr int EXIT_USAGE = 2;        // the command line or the file is wrong
constexpr int EXIT_NO_PORT = 3;      // the port cannot be opened
constexpr int EXIT_NO_ANSWER = 4;    // not live within 10 s, or a read failed
constexpr int EXIT_WRITE_FAILED = 5; // a write refused, unanswered or read back different
constexpr int EXIT_RECORD_FAILED = 6;

#include <string>

constexpr long long CONTROLLER_ANSWERS_WITHIN_MS = 10000;

// Runs the job on the engine without panels; its exit status.
int RunCommandLineJob(const AppOptions &options);

// Waits for the controller on the open port to answer (readings: for its live readings to
// come) within 10 s; 0, or the failure's status with its message said.
int WaitForController(const std::string &device, bool readings);
