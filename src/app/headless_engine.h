// The engine without panels, for the command-line jobs: the run-time headless, the
// register tables, the link and the communication thread, with the link asking for the
// keep-alive password itself (there are no timers without the main window). No panel is
// built and the refresh thread does not run.
#pragma once

#include <functional>

constexpr long long KEEP_ALIVE_PERIOD_MS = 10000;

// Runs job on a thread of its own while this thread serves the run-time (popups, the
// termination handler); afterwards stops the communication thread and closes the port.
// onTermination runs on this thread at SIGINT or SIGTERM. The job's status, or -1 when
// the run-time cannot start.
int RunEngineWithoutPanels(const std::function<int()> &job,
                           const std::function<void()> &onTermination);
