// TOOLS -> "Compare two files...": two parameter files side by side, no controller needed:
// every register they hold differently, with label and both values in units and raw.
#pragma once

#include "tools/desktop/tool_window.h"

#include <string>

class QLabel;
class QTableWidget;

class FileDiffWindow : public ToolWindow {
  public:
    explicit FileDiffWindow(QWidget *parent);
    void compare(const std::string &first, const std::string &second);

  private:
    QLabel *files_;
    QLabel *summary_;
    QTableWidget *table_;
};
