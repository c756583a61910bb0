// TOOLS -> "Snapshots...": the snapshots kept of the controller's parameters (each time
// the six tables have been read after an opening, and before a factory restore or a
// restore from a file), newest first, with when, from which port, and how many registers
// differ from the controller now; Compare and Restore open the parameter window on one.
#pragma once

#include "tools/desktop/tool_window.h"
#include "tools/workshop/transfers.h"

#include <QTimer>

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
    // Lists them again, and reads the controller's six tables afresh (when it answers) to
    // count what differs from it now.
    void refresh();
    // What went wrong with the last automatic snapshot, "" if nothing.
    void setTrouble(const std::string &text);

  private:
    std::string chosen() const;
    void list(const std::string &differNote);
    void step();

    std::function<void(const std::string &)> compare_, restore_;
    QLabel *folder_;
    QLabel *trouble_;
    QTableWidget *table_;
    QPushButton *compareButton_;
    QPushButton *restoreButton_;
    TableRead read_;
    QTimer timer_;
};
