// TOOLS -> "Record live data…": starts and stops the recorder, takes its rows each tick,
// and keeps the status bar's recording part and the menu entry's words in step with it.
#pragma once

#include "tools/live/recorder.h"

class QAction;
class QWidget;
class StatusBar;

class RecordingControl {
  public:
    RecordingControl(QWidget *mainWindow, StatusBar *bar);
    ~RecordingControl();
    // The menu entry that starts and stops it.
    void setAction(QAction *action) { action_ = action; }
    // Asks where to record and starts, or stops a recording going on.
    void toggle();
    // The rows that came since the last tick.
    void tick();

  private:
    void stop();

    QWidget *main_;
    StatusBar *bar_;
    QAction *action_ = nullptr;
    Recorder recorder_;
};
