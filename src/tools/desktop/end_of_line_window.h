// TOOLS -> "End-of-line test…": the operator's window. A plan chosen once (remembered),
// the serial number typed or scanned (a barcode scanner types it and presses Enter), and
// Enter runs the plan on the open port; each step shows its live value, limits and verdict
// as it runs, and a PASS or FAIL large enough to read from two metres. Esc aborts a run
// (the unit is put back in its safe state); Enter after a run starts the next unit.
// Keyboard only. The run is the command line's runner, polled from the UI thread.
#pragma once

#include "tools/desktop/tool_window.h"
#include "tools/testplan/plan_runner.h"
#include "tools/testplan/test_plan.h"
#include "tools/workshop/transfers.h"

#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;

class EndOfLineWindow : public ToolWindow {
  public:
    explicit EndOfLineWindow(QWidget *parent);
    // A run still going when the program ends is kept, as left in test mode.
    ~EndOfLineWindow() override;
    // The plan in the file: loaded and shown, or its problems shown. false if refused.
    bool loadPlan(const std::string &path);
    // Starts a run for the serial number typed (Enter does it): false with why on screen.
    bool start();
    bool running() const { return phase_ != Phase::Idle && phase_ != Phase::Finished; }
    const TestRecord *lastRecord() const { return lastRecord_.get(); }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    enum class Phase { Idle, ReadingTables, Running, Finished };
    void step();
    void beginRun();
    void finishRun();
    void showSteps();
    void showVerdict(const std::string &text, const char *colour);
    void say(const std::string &text);

    QLabel *planLabel_;
    QLineEdit *serial_;
    QLineEdit *operator_;
    QLineEdit *results_;
    QLabel *prompt_;
    QTableWidget *steps_;
    QLabel *verdict_;
    QLabel *status_;
    QTimer timer_;

    TestPlan plan_;
    bool planLoaded_ = false;
    Phase phase_ = Phase::Idle;
    bool wasFast_ = false;         // fast live data as the user had it before the run
    bool resultsReachable_ = true; // the results database answered before the run
    std::unique_ptr<TableRead> tables_;
    std::unique_ptr<PlanRunner> runner_;
    std::unique_ptr<TestRecord> lastRecord_;
};
