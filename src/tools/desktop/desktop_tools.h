// What we add beside the system on screen: the status bar, the TOOLS menu and its windows,
// the marks beside the rows, the checks an "OK" passes, stale marking, snapshots, and
// reconnection after a replug. The program's entry point hands it to WinMain; the system
// itself never names it.
#pragma once

#include "app/mainwin.h"
#include "tools/desktop/status_view.h"

#include <memory>
#include <string>

struct ToolsOptions {
    std::string demoDevice;  // the simulator's device in demo mode, "" otherwise
    bool portsNamed = false; // devices were named on the command line: they come first
    std::string recording;   // --open: a recording shown in the plots once the window is up
};

class Desktop;

class DesktopTools : public ProgramExtensions {
  public:
    explicit DesktopTools(ToolsOptions options);
    ~DesktopTools() override;
    void started() override;
    void stopping() override;

    // Works the tools' periodic step at once (tests; a timer does it every 250 ms).
    void tick();
    // The status bar's parts as last shown; empty before started().
    ToolsView view() const;
    // What the mark beside a parameter row's "OK" says ("" when none).
    std::string rowMark(int table, int record) const;

  private:
    ToolsOptions options_;
    std::unique_ptr<Desktop> desktop_;
};
