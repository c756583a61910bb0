// The status bar along the bottom of the main window: the port, the link's state, the
// active faults (a click shows the first in the fault list) and the last write's outcome.
#pragma once

#include <QFrame>

#include <functional>
#include <string>

class ElidedLabel;

class StatusBar : public QFrame {
  public:
    explicit StatusBar(QWidget *parent);

    void setPort(const std::string &text);
    void setLink(const std::string &text, bool live);
    void setFaults(const std::string &text, bool current);
    void setLastWrite(const std::string &text);
    // "Recording ride.csv: 120 rows"; "" hides it.
    void setRecording(const std::string &text);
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
