// TOOLS -> "Fault history...": every set and clear of each fault bit with its time, the
// count per fault, a filter for the faults active now, and Save as text.
#pragma once

#include "tools/desktop/tool_window.h"
#include "tools/live/fault_history.h"

class QCheckBox;
class QLabel;
class QTableWidget;

class FaultHistoryWindow : public ToolWindow {
  public:
    FaultHistoryWindow(QWidget *parent, const FaultHistory &history);
    // Shows what the history holds now.
    void refresh();

  private:
    void save();

    const FaultHistory &history_;
    QLabel *summary_;
    QCheckBox *activeOnly_;
    QTableWidget *events_;
    QTableWidget *counts_;
};
