// What we add beside the system: the status bar, the TOOLS menu and its windows, stale
// marking, and reconnection after a replug. The program's entry point installs them; the
// system itself never names them.
#pragma once

#include <string>

struct ToolsOptions {
    std::string demoDevice;  // the simulator's device in demo mode, "" otherwise
    bool portsNamed = false; // devices were named on the command line: they come first
    std::string recording;   // --open: a recording shown in the plots once the window is up
};

// Installs the tools as extensions of the program (before WinMain).
void InstallTools(const ToolsOptions &options);

// The tools of the running program, for tests: whether the live readings are marked
// stale, and the status bar's parts.
struct ToolsView {
    bool liveStale = false;
    std::string port, link, faults, lastWrite;
};
ToolsView CurrentToolsView();
// What the mark beside a parameter row's "OK" says ("" when none), for tests.
std::string CurrentRowMark(int table, int record);
// Works the tools' periodic step at once (tests).
void TickTools();
