/*
 * Probes every serial port, one after another, on a worker thread, and lists each port's answer as
 * it arrives. The worker reaches the window only through queued calls, which run on the GUI thread
 * in the order posted: trying(i), then probed(result) for each port, then finished() once. So
 * candidates_, results_ and the widgets are touched only by the GUI thread. stop_ is the one state
 * both threads share: Stop, hiding the window, restarting and destruction raise it, and the worker
 * and ProbePort read it. finished() selects the first device that answered in COM SELECT.
 */
#include "tools/desktop/find_controller_window.h"

#include "platform/qt_view.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "tools/desktop/com_panel_buttons.h"
#include "tools/desktop/table_cell.h"
#include "ui/panels.h"
#include "ui/sample5_uir.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// The device alone when the port has no description.
std::string portName(const ProbeCandidate &c) {
    return c.description.empty() ? c.device : c.device + " (" + c.description + ")";
}

} // namespace

FindControllerWindow::FindControllerWindow(QWidget *parent)
    : ToolWindow(parent, "FIND_CONTROLLER", "Find controller", Qt::Tool) {
    progress_ = new QLabel(this);
    progress_->setObjectName("FIND_PROGRESS");
    progress_->setWordWrap(true);
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName("FIND_TABLE");
    table_->setHorizontalHeaderLabels({"Port", "Answer"});
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    stopButton_ = new QPushButton("&Stop", this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(stopButton_);
    addCloseButton(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    // Only raises the flag: the worker checks it between ports, ProbePort receives the same flag,
    // and finished() then marks the ports that were left out.
    connect(stopButton_, &QPushButton::clicked, this, [this] { stop_ = true; });
}

FindControllerWindow::~FindControllerWindow() {
    // Joined here so the thread, which posts calls to this window, does not outlive it.
    stopWorker();
}

void FindControllerWindow::hideEvent(QHideEvent *event) {
    stop_ = true; // closed: what is left is not tried
    ToolWindow::hideEvent(event);
}

void FindControllerWindow::stopWorker() {
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void FindControllerWindow::start() {
    // A previous run is stopped and joined before the state is reset, so two workers never feed
    // the same table.
    stopWorker();
    stop_ = false;
    finished_ = false;
    results_.clear();
    candidates_.clear();
    for (const SerialPortInfo &port : SerialPorts())
        candidates_.push_back({port.device, port.description});
    table_->setRowCount(0);
    for (const ProbeCandidate &c : candidates_) {
        int row = table_->rowCount();
        table_->insertRow(row);
        table_->setItem(row, 0, ReadOnlyCell(portName(c)));
        table_->setItem(row, 1, ReadOnlyCell("waiting"));
    }
    table_->resizeColumnToContents(0);
    stopButton_->setEnabled(true);
    sizeWithinScreen(QSize(720, 320));
    BringUpWindow(this);
    // With no port at all, finished() is called directly; because there are no candidates, it
    // keeps this text as its message.
    if (candidates_.empty()) {
        progress_->setText("No serial device is plugged in. Plug the adapter in, then try again.");
        finished();
        return;
    }
    // The worker takes its own copy of the port list, so it never reads candidates_ while the GUI
    // thread may rebuild it. finished() is posted whether the loop ran out or was stopped.
    worker_ = std::thread([this, candidates = candidates_] {
        for (size_t i = 0; i < candidates.size() && !stop_; ++i) {
            QMetaObject::invokeMethod(
                this, [this, i] { trying(i); }, Qt::QueuedConnection);
            ProbeResult result = ProbePort(candidates[i], &stop_);
            QMetaObject::invokeMethod(
                this, [this, result] { probed(result); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this] { finished(); }, Qt::QueuedConnection);
    });
}

void FindControllerWindow::trying(size_t index) {
    progress_->setText(qs("Trying " + portName(candidates_[index]) + ", " +
                          std::to_string(index + 1) + " of " + std::to_string(candidates_.size()) +
                          " …"));
    table_->item(static_cast<int>(index), 1)->setText("trying …");
}

void FindControllerWindow::probed(const ProbeResult &result) {
    // Results arrive in candidate order, one per port, so the count so far is this answer's row:
    // the third result lands on row 2.
    int row = static_cast<int>(results_.size());
    results_.push_back(result);
    QTableWidgetItem *answer = ReadOnlyCell(result.text);
    if (result.answered())
        answer->setForeground(QColor(0x00, 0x70, 0x00));
    table_->setItem(row, 1, answer);
}

void FindControllerWindow::finished() {
    finished_ = true;
    stopButton_->setEnabled(false);
    // Rows from results_.size() on never got an answer. For example, with 5 ports and a stop after
    // 2 results, rows 2 to 4 read "not tried (stopped)".
    for (size_t i = results_.size(); i < candidates_.size(); ++i)
        table_->item(static_cast<int>(i), 1)->setText("not tried (stopped)");
    std::string found = FirstAnsweringDevice(results_);
    std::string text;
    if (found.empty()) {
        text = candidates_.empty() ? progress_->text().toStdString()
                                   : "No controller answered. Check the adapter's wiring and "
                                     "that the controller is powered, then try again.";
    } else {
        // The device name is matched back to the port list to get the number that COM SELECT
        // takes.
        for (const SerialPortInfo &port : SerialPorts())
            if (port.device == found)
                SetCtrlVal(child, PanelCom::COMSELECT, port.number);
        text = "The controller answers on " + found +
               ": selected in COM SELECT. Press Configure to open it.";
    }
    progress_->setText(qs(text));
    progress_->setAccessibleName(qs(text));
}

void AddFindControllerButton(QWidget *comPanel, FindControllerWindow *window) {
    QPushButton *button = AddComPanelButton(
        comPanel, "FIND_CONTROLLER_BUTTON", "&Find controller",
        "Tries each port for the controller (the password and one read; nothing else is "
        "written) and selects the first that answers");
    // With no button to connect, the window is never started from the panel.
    if (button)
        QObject::connect(button, &QPushButton::clicked, window, [window] { window->start(); });
}
