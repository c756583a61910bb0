// TOOLS -> "Traffic monitor…": the link journal as a table (time, direction, bytes, what
// they mean) under the counters, with pause, clear, a filter that hides the standing live
// read, and "Save as text". It reads the journal on a timer of its own, so the
// communication thread never waits for it.
#pragma once

#include "journal/link_journal.h"

#include "tools/desktop/tool_window.h"
#include <QTimer>

class QCheckBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TrafficModel;

class TrafficMonitorWindow : public ToolWindow {
  public:
    explicit TrafficMonitorWindow(QWidget *parent);
    // Takes the journal entries written since the last call, and shows the counters anew
    // if asked (the timer does both while the window is shown, the counters once a
    // second).
    void update(bool counters = true);
    // The rows shown, as saved text would have them (tests).
    QStringList shownLines() const;

  private:
    void clear();
    void saveAsText();
    void showCounters();

    TrafficModel *model_ = nullptr;
    QSortFilterProxyModel *filter_ = nullptr;
    QTableView *table_ = nullptr;
    QLabel *counters_ = nullptr, *note_ = nullptr;
    QPushButton *pause_ = nullptr;
    QCheckBox *hideLive_ = nullptr;
    uint64_t seen_ = 0;
    JournalCounters since_{}; // the counters when the monitor was last cleared
    QTimer timer_;
    int ticks_ = 0;
};
