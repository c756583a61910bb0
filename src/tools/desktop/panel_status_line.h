// A status line of its own along the bottom of the PARAMETER SET and DEBUG panels: the
// link's state and what became of the last write, so they can be read while a panel
// covers the main window's status bar (at a large scale on a small screen). The link's
// state is never cut short.
#pragma once

#include <QWidget>

#include <string>

class ElidedLabel;

class PanelStatusLine : public QWidget {
  public:
    // Placed below the panel's controls (outside their scroll area, so always in view).
    explicit PanelStatusLine(QWidget *panel);
    void setLink(const std::string &text, bool live);
    void setLastWrite(const std::string &text);

  private:
    ElidedLabel *link_;
    ElidedLabel *write_;
};
