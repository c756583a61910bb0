// TOOLS -> "Snapshots...": the snapshots kept of the controller's parameters (each time
// the six tables have been read after an opening, and before a factory restore or a
// restore from a file), newest first, with when, from which port, and how many registers
// differ from the controller now; Compare and Restore open the parameter window on one.
#pragma once

#include "tools/tool_window.h"

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

class SnapshotWindow : public ToolWindow {
  public:
    // compare, restore: what Compare and Restore do with the chosen snapshot's path.
    SnapshotWindow(QWidget *parent, std::function<void(const std::string &)> compare,
                   std::function<void(const std::string &)> restore);
    // Lists them again (the controller's values may have changed).
    void refresh();
    // What went wrong with the last automatic snapshot, "" if nothing.
    void setTrouble(const std::string &text);

  private:
    std::string chosen() const;

    std::function<void(const std::string &)> compare_, restore_;
    QLabel *folder_;
    QLabel *trouble_;
    QTableWidget *table_;
    QPushButton *compareButton_;
    QPushButton *restoreButton_;
};
