// The status bar along the bottom of the main window: the port, the link's state, the
// active faults (a click shows the first in the fault list) and the last write's outcome.
// A QStatusBar, so the accessibility tree (and a screen reader) knows it as one; each part
// a label with its whole text, cut with "…" only when the window is too narrow for it (the
// whole text then in its tooltip).
#pragma once

#include <QStatusBar>

#include <functional>
#include <string>

class ElidedLabel;

class StatusBar : public QStatusBar {
  public:
    explicit StatusBar(QWidget *parent);

    void setPort(const std::string &text);
    void setLink(const std::string &text, bool live);
    void setFaults(const std::string &text, bool current);
    void setLastWrite(const std::string &text);
    // "Recording ride.csv: 120 rows" (going: red and bold); what was recorded once it stops
    // (in the usual colour; a stop that was not asked for in orange); "" hides it.
    enum class Recording { Going, Done, Stopped };
    void setRecording(const std::string &text, Recording state = Recording::Going);
    std::function<void()> onFaultsClicked;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    ElidedLabel *port_;
    ElidedLabel *link_;
    ElidedLabel *faults_;
    ElidedLabel *write_;
    ElidedLabel *recording_;
};
