// What the status bar and the panels' own status lines say, worked out each tick from the
// link's facts: the port, the link's state, the active faults and what became of the last
// write; and the live readings veiled while they are not current.
#pragma once

#include "tools/desktop/stale_marking.h"
#include "tools/link/link_status.h"

#include <string>
#include <vector>

class PanelStatusLine;
class QWidget;
class StatusBar;

// The status bar's parts as last shown (for tests too).
struct ToolsView {
    bool liveStale = false;
    std::string port, link, faults, lastWrite;
};

class StatusView {
  public:
    // Puts the status bar under the main window's controls and a status line at the foot
    // of the panels that may cover it (PARAMETER SET, DEBUG).
    explicit StatusView(QWidget *mainWindow);
    ~StatusView();
    StatusBar *bar() const { return bar_; }

    // The link's state as facts say (lastRefusal is found here, from the journal), with
    // what the reconnect watcher adds while the port is lost; drawn at once.
    void update(LinkFacts facts, const std::string &portText, const std::string &reconnectNote,
                WriteReport &writes);
    // A write refused before it was sent: said at once, before the next tick.
    void sayLastWrite(const std::string &text);
    const ToolsView &view() const { return view_; }
    bool live() const { return live_; }

  private:
    int lastRefusal();

    StatusBar *bar_;
    std::vector<PanelStatusLine *> lines_; // owned by their panels
    StaleMarking stale_;
    ToolsView view_;
    bool live_ = false;
    uint64_t refusalSeen_ = 0;
    int refusal_ = 0;
};
