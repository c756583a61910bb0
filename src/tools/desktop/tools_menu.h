// The TOOLS menu between "DEBUG" and "Help", and the windows its entries open (the link's
// status, the workshop's parameter window, plots, recordings, traffic, fault history,
// snapshots, the file comparison), made once and kept hidden until asked for.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class EndOfLineWindow;
class FaultHistory;
class FaultHistoryWindow;
class FileDiffWindow;
class FindControllerWindow;
class LinkStatusWindow;
class LivePlotsWindow;
class ParameterWindow;
class ResultsWindow;
class QAction;
class QMenu;
class QWidget;
class RecordingControl;
class SnapshotWindow;
class TrafficMonitorWindow;

class ToolsMenu : public QObject {
  public:
    // portText: the open port in words, for the files the windows save.
    ToolsMenu(QWidget *mainWindow, std::function<std::string()> portText, FaultHistory &faults,
              RecordingControl &recording);
    ~ToolsMenu() override;

    // The windows that change as the link does, brought up to date (every tick).
    void tick(bool faultsChanged, bool snapshotTaken, const std::string &snapshotTrouble);
    // The fault history, opened on the first fault lit (the status bar's fault part).
    void showFaults();
    // A recording shown in a plots window of its own; said where it was asked for.
    void openRecording(const std::string &path, bool commandLine);

  private:
    void addEntries();
    void addLanguageMenu();
    QAction *add(const char *name, const char *text, std::function<void()> run);

    QWidget *main_;
    std::function<std::string()> portText_;
    RecordingControl &recording_;
    QMenu *menu_ = nullptr;
    QAction *fastAction_ = nullptr;
    QAction *commaAction_ = nullptr;
    LinkStatusWindow *linkStatus_;
    ParameterWindow *parameters_;
    LivePlotsWindow *plots_;
    TrafficMonitorWindow *traffic_;
    FileDiffWindow *fileDiff_;
    FaultHistoryWindow *faultWindow_;
    SnapshotWindow *snapshots_;
    EndOfLineWindow *endOfLine_;
    ResultsWindow *results_;
    QPointer<FindControllerWindow> finder_; // COM CONFIGURE's: it may go first
};
