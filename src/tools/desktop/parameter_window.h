// TOOLS -> "Save parameters...", "Compare with file...", "Restore from file...", "Parameter
// report...": one window that reads the six tables fresh from the controller, then saves
// them, or shows them beside a file's (differences first), or restores the ticked ones and
// reports on each, or writes them as a PDF report.
// It never blocks: the transfers are polled while the program goes on.
#pragma once

#include "tools/workshop/workshop.h"

#include "tools/desktop/tool_window.h"

#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ParameterWindow : public ToolWindow {
  public:
    explicit ParameterWindow(QWidget *parent);

    void startSave(const std::string &path, const std::string &port);
    // Where the values come from, for the snapshot kept before a restore.
    void setPortText(std::function<std::string()> portText) { portText_ = std::move(portText); }
    void startCompare(const std::string &path);
    void startRestore(const std::string &path);
    // A PDF report of the controller's parameters at path; against, if not "", the
    // reference file whose differences come first.
    void startReport(const std::string &path, const std::string &port, const std::string &against);

  private:
    enum class Job { None, Save, Compare, Restore, Report };
    void begin(Job job, const std::string &path, const char *title);
    bool readFileFirst();
    void readTables(const std::string &notDone);
    void step();
    void tablesRead();
    void fillTable();
    void restoreTicked();
    void restoreDone();
    void say(const std::string &text, bool failure = false);

    Job job_ = Job::None;
    std::string path_;
    std::string port_;
    std::function<std::string()> portText_;
    std::string snapshot_; // kept before the last restore
    ParameterFile file_;
    std::string against_; // the report's reference file, or ""
    ParameterFile reference_;
    TableRead read_;
    Restore restore_;
    bool restoring_ = false;
    std::vector<ComparedRegister> rows_;
    QTimer timer_;
    QLabel *fileLine_;
    QLabel *status_;
    QTableWidget *table_;
    QCheckBox *store_;
    QPushButton *restoreButton_;
    QPushButton *close_;
};
