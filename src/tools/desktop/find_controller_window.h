// COM CONFIGURE -> "Find controller": tries each port of "COM SELECT" (the probe of
// tools/port_finder.h, on a thread of its own), lists each with its answer as it comes,
// and selects the first where the controller answered. The port the program has open is
// not touched.
#pragma once

#include "tools/desktop/tool_window.h"
#include "tools/link/port_finder.h"

#include <atomic>
#include <thread>

class QLabel;
class QPushButton;
class QTableWidget;

class FindControllerWindow : public ToolWindow {
  public:
    explicit FindControllerWindow(QWidget *parent);
    ~FindControllerWindow() override;

    void start();
    bool running() const { return worker_.joinable() && !finished_; }
    const std::vector<ProbeResult> &results() const { return results_; }

  protected:
    void hideEvent(QHideEvent *event) override;

  private:
    void trying(size_t index);
    void probed(const ProbeResult &result);
    void finished();
    void stopWorker();

    std::vector<ProbeCandidate> candidates_;
    std::vector<ProbeResult> results_;
    std::atomic<bool> stop_{false};
    bool finished_ = true;
    std::thread worker_;
    QLabel *progress_;
    QTableWidget *table_;
    QPushButton *stopButton_;
};

// Puts the "Find controller" button on the COM CONFIGURE panel, under its buttons.
void AddFindControllerButton(QWidget *comPanel, FindControllerWindow *window);
