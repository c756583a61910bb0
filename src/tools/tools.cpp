/*
 * Builds and drives the TOOLS layer over the panel application: a status bar with extra lines on
 * two panels, the TOOLS menu, and windows for link status, parameters, plots, traffic, file
 * comparison, faults, snapshots and finding a controller. InstallTools stores the options and
 * registers started and stopping as program extensions. started creates one Tools only when the Qt
 * main panel exists, and stopping destroys it. A 250 ms timer calls tick, which polls the
 * reconnect watcher, write report, row marks, fault history and snapshots, derives the link text
 * from link flags and journal counters, pushes it to every status display and feeds the recorder.
 * The free functions return empty values while no Tools exists.
 */
#include "tools/tools.h"

#include "app/mainwin.h"
#include "link_status_window.h"
#include "platform/qt_view.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "platform/userint.h"
#include "protocol/results.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "tools/factory_restore_guard.h"
#include "tools/fault_history_window.h"
#include "tools/file_chooser.h"
#include "tools/file_diff_window.h"
#include "tools/find_controller_window.h"
#include "tools/help_menu.h"
#include "tools/language.h"
#include "tools/link_status.h"
#include "tools/live_plots_window.h"
#include "tools/panel_status_line.h"
#include "tools/parameter_window.h"
#include "tools/port_memory.h"
#include "tools/reconnect.h"
#include "tools/recorder.h"
#include "tools/row_marks.h"
#include "tools/snapshot_window.h"
#include "tools/snapshots.h"
#include "tools/stale_marking.h"
#include "tools/status_bar.h"
#include "tools/traffic_monitor_window.h"
#include "tools/write_guards.h"
#include "ui/entry_check.h"
#include "ui/panels.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Set by InstallTools before started can build Tools. Read by the constructor, portText and
// rememberOpenPort.
ToolsOptions options;

// The communication thread's popup on screen would hold the reopened port's polling until
// a click: once the adapter is back, what it said is past, so it is closed. The port is
// opened again only once no popup holds its caller any more (the pause of the
// communication thread would wait for ever on a thread held by one).
bool dismissWorkerPopups() {
    // Returns true only when no popup is left. Otherwise it dismisses one and returns false, so
    // the reconnect watcher's caller can try again on a later tick.
    if (!PopupsOutstanding())
        return true;
    DismissPopup();
    return false;
}

// Owns the tools' windows, guards and watchers, built in the constructor and torn down in the
// destructor. All its work runs on the GUI thread from the timer and menu actions.
class Tools : public QObject {
  public:
    // The reconnect watcher receives dismissWorkerPopups as its check before reopening a port.
    Tools() : reconnect_(dismissWorkerPopups) {
        // The port that opened last time comes first, unless the command line named one.
        if (!options.portsNamed && options.demoDevice.empty())
            PreselectRememberedPort();
        QWidget *main = PanelWidget(panelMain);
        statusBar_ = new StatusBar(main);
        // The status bar is added only when the main panel's layout is a box layout. Otherwise it
        // stays a child without a place in the layout.
        if (auto *layout = qobject_cast<QBoxLayout *>(main->layout()))
            layout->addWidget(statusBar_);
        // The panels that may cover the status bar have their own line.
        for (int panel : {panel_set, panel_debug})
            if (QWidget *widget = PanelWidget(panel))
                panelLines_.push_back(new PanelStatusLine(widget));
        // This callback uses faultWindow_, which is created further down. It runs only on a click,
        // after construction has finished.
        statusBar_->onFaultsClicked = [this] {
            showFirstFault();
            faultWindow_->refresh();
            BringUpWindow(faultWindow_);
        };
        linkStatus_ = new LinkStatusWindow(main);
        parameters_ = new ParameterWindow(main);
        plots_ = new LivePlotsWindow(main);
        traffic_ = new TrafficMonitorWindow(main);
        fileDiff_ = new FileDiffWindow(main);
        // A window of COM CONFIGURE's, which may be modal: so it takes clicks.
        QWidget *com = PanelWidget(child);
        // Parented to COM CONFIGURE's panel when it exists, so a modal panel still lets the window
        // take clicks. Otherwise it is parented to the main panel.
        finder_ = new FindControllerWindow(com ? com : main);
        AddFindControllerButton(com, finder_);
        addMenu();
        faultWindow_ = new FaultHistoryWindow(main, faultHistory_);
        // Built after parameters_, because both callbacks forward a chosen file to it.
        snapshotWindow_ = new SnapshotWindow(
            main, [this](const std::string &path) { parameters_->startCompare(path); },
            [this](const std::string &path) { parameters_->startRestore(path); });
        parameters_->setPortText([this] { return portText(); });
        // A factory-restore message is recorded in the write report and shown at once in the
        // status bar.
        factoryGuard_ = std::make_unique<FactoryRestoreGuard>(
            main, [this] { return portText(); },
            [this](const std::string &text) {
                writes_.note(text);
                statusBar_->setLastWrite(text);
            });
        // WriteGuards gets the raw factory guard pointer, so the destructor resets writeGuards_
        // before factoryGuard_.
        writeGuards_ = std::make_unique<WriteGuards>(
            main, factoryGuard_.get(), [](int table, int record, const std::string &why) {
                TellEntryRefused(table, record, why);
            });
        rowMarks_ = std::make_unique<RowMarks>();
        // The refused entry's label comes from a scan of the catalogue, and the last match wins.
        // With no match, the default RegisterInfo's label is used.
        SetEntryRefusedHandler([this](int table, int record, const std::string &why) {
            rowMarks_->refused(table, record, why);
            RegisterInfo info;
            for (const RegisterInfo &candidate : ParameterCatalogue())
                if (candidate.table == table && candidate.record == record)
                    info = candidate;
            writes_.refused(info.label, why);
            statusBar_->setLastWrite(writes_.lastWrite());
        });
        if (!options.recording.empty()) // --open: once the window is up
            QTimer::singleShot(0, this, [] { openRecording(options.recording, true); });
        timer_.setInterval(250);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
        // The first tick fills the status displays at once instead of 250 ms later.
        tick();
    }
    ~Tools() override {
        // The handler is cleared first so a late refusal cannot reach this half-destroyed object.
        // The recorder is stopped before the windows go.
        SetEntryRefusedHandler(nullptr);
        recorder_.stop();
        writeGuards_.reset();
        factoryGuard_.reset();
        delete snapshotWindow_;
        delete faultWindow_;
        delete statusBar_;
        delete linkStatus_;
        delete parameters_;
        delete plots_;
        delete traffic_;
        delete fileDiff_;
        // finder_ is a QPointer: if COM CONFIGURE's panel already destroyed the window, it is null
        // here and the delete does nothing.
        delete finder_;
        delete menu_;
    }

    // Runs every 250 ms, and also through TickTools. Each display is refreshed only when it is
    // visible or when something new arrived.
    void tick() {
        reconnect_.tick();
        writes_.update();
        rowMarks_->tick();
        // update() returns what is new. A non-empty result refreshes the window only while it is
        // shown.
        if (!faultHistory_.update().empty() && faultWindow_->isVisible())
            faultWindow_->refresh();
        // A snapshot each time the six tables have all been read after an opening.
        if (!snapshots_.tick(portText()).empty() && snapshotWindow_->isVisible())
            snapshotWindow_->refresh();
        snapshotWindow_->setTrouble(snapshots_.lastError());
        LinkFacts facts;
        facts.nowMs = MonotonicClockMs();
        facts.port = reconnect_.status();
        // The watcher may report the port as open before the link's configure flag is 1. Until
        // then the port is treated as closed.
        if (facts.port == PortStatus::Open && TheLink().comConfigure_success_flag != 1)
            facts.port = PortStatus::Closed;
        facts.passwordAccepted = TheLink().hci_commnication_enable_3421 == 1;
        facts.counters = JournalCountersNow();
        facts.lastRefusal = lastRefusal();
        LinkState state = DescribeLink(facts);
        view_.link = state.text;
        // The suffix appears only while data is live, so a stopped link does not claim fast data.
        if (FastLiveData() && state.live)
            view_.link += " (fast live data)";
        // Keeps the menu check in step when fast mode is changed elsewhere.
        if (fastAction_ && fastAction_->isChecked() != FastLiveData())
            fastAction_->setChecked(FastLiveData());
        if (facts.port == PortStatus::Lost && !reconnect_.note().empty())
            view_.link += " (" + reconnect_.note() + ")";
        stale_.update(state.live);
        view_.liveStale = stale_.liveMarkedStale();
        view_.port = portText();
        rememberOpenPort();
        int words[FAULT_WORD_COUNT];
        FaultWordsNow(words);
        // A negative lastLiveReplyMs means no live reply has arrived yet. That gives three texts:
        // not read, current, or the last values read.
        bool everLive = facts.counters.lastLiveReplyMs >= 0;
        view_.faults = !everLive    ? "faults: not read yet"
                       : state.live ? FaultSummary(words)
                                    : "last read: " + FaultSummary(words);
        // A write still waiting to go out takes the place of the last completed write.
        std::string pending = writes_.pending(facts.port == PortStatus::Open);
        view_.lastWrite = pending.empty() ? writes_.lastWrite() : pending;
        statusBar_->setPort(view_.port);
        statusBar_->setLink(view_.link, state.live);
        statusBar_->setFaults(view_.faults, state.live);
        statusBar_->setLastWrite(view_.lastWrite);
        for (PanelStatusLine *line : panelLines_) {
            line->setLink(view_.link, state.live);
            line->setLastWrite(view_.lastWrite);
        }
        if (linkStatus_->isVisible())
            linkStatus_->refresh();
        // The recorder is fed last, after the link state of this tick is known.
        record();
    }

    ToolsView view() const { return view_; }
    std::string rowMark(int table, int record) const { return rowMarks_->markOf(table, record); }

  private:
    // The description comes from the serial port list, last match wins. The demo device is flagged
    // so the text can mark the simulator.
    std::string portText() const {
        std::string device = reconnect_.device();
        if (device.empty())
            return "no port open";
        std::string description;
        for (const SerialPortInfo &port : SerialPorts())
            if (port.device == device)
                description = port.description;
        return PortText(device, description,
                        !options.demoDevice.empty() && device == options.demoDevice);
    }

    // A port that opened is the one to offer first next time (the simulator's is not).
    void rememberOpenPort() {
        // remembered_ keeps this from writing the same port again on every tick while it stays
        // open.
        const std::string &device = reconnect_.device();
        bool open = TheLink().comConfigure_success_flag == 1 && !device.empty();
        if (open && device != remembered_ && device != options.demoDevice) {
            RememberPort(device);
            remembered_ = device;
        }
    }

    // The result of the last reply if it was refused, 0 if it was accepted.
    int lastRefusal() {
        // refusalSeen_ is a cursor into the journal, so each entry is read once. refusal_ keeps
        // its value across ticks until an accepted reply, a time-out or a port opening resets it.
        for (const JournalEntry &e : JournalSince(refusalSeen_)) {
            refusalSeen_ = e.seq;
            if (e.event == JournalEvent::Reply)
                refusal_ = IsAcceptedResult(e.result) ? 0 : e.result;
            else if (e.event == JournalEvent::TimeOut || e.event == JournalEvent::PortOpened)
                refusal_ = 0;
        }
        return refusal_;
    }

    // The recorder takes the rows that came since the last tick.
    void record() {
        if (!recorder_.recording())
            return;
        std::string error;
        if (!recorder_.update(&error)) {
            // It has stopped on its last whole row: what it kept is said, and why it stopped.
            recordAction_->setText("Recor&d live data…");
            statusBar_->setRecording("Recording stopped: " + recorder_.summary() + " kept",
                                     StatusBar::Recording::Stopped);
            QMessageBox::warning(PanelWidget(panelMain), "Record live data",
                                 QString::fromStdString(error + "\n\n" + recorder_.summary() +
                                                        " are kept, ending on a whole row."));
            return;
        }
        // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
        // shown.
        std::string file = recorder_.path().substr(recorder_.path().find_last_of('/') + 1);
        statusBar_->setRecording("Recording " + file + ": " + std::to_string(recorder_.rows()) +
                                 " rows");
    }

    void toggleRecording() {
        if (recorder_.recording())
            return stopRecording();
        // An empty path means the chooser was cancelled.
        std::string path = ChooseFile(FilePurpose::Recording, PanelWidget(panelMain));
        if (path.empty())
            return;
        std::string error;
        // The remembered CSV format decides whether the file uses decimal commas.
        if (!recorder_.start(path, &error, CsvFormat::Remembered())) {
            QMessageBox::warning(PanelWidget(panelMain), "Record live data",
                                 QString::fromStdString("Cannot record: " + error));
            return;
        }
        recordAction_->setText("Stop recor&ding");
        // An immediate update puts "Recording ..." in the status bar without waiting for the next
        // tick.
        record();
    }

    // What was recorded stays in the status bar for a while.
    void stopRecording() {
        // When nothing was recording, the status text is cleared at once and no delayed clearing
        // is set.
        bool was = recorder_.recording();
        std::string error;
        if (!recorder_.stop(&error))
            QMessageBox::warning(PanelWidget(panelMain), "Record live data",
                                 QString::fromStdString(error));
        recordAction_->setText("Recor&d live data…");
        statusBar_->setRecording(was ? "Recorded " + recorder_.summary() : "",
                                 StatusBar::Recording::Done);
        if (was)
            QTimer::singleShot(30000, statusBar_, [this] {
                if (!recorder_.recording())
                    statusBar_->setRecording("");
            });
    }

    // Static, so it can run from the zero-delay timer in the constructor. commandLine also sends
    // the error to stderr for a --open given at start.
    static void openRecording(const std::string &path, bool commandLine = false) {
        std::string error;
        if (LivePlotsWindow::OpenRecording(path, PanelWidget(panelMain), &error))
            return;
        if (commandLine) // said where it was asked for, too
            std::fprintf(stderr, "qentool: cannot show the recording: %s\n", error.c_str());
        QMessageBox::warning(PanelWidget(panelMain), "Open recording",
                             QString::fromStdString("Cannot show the recording: " + error));
    }

    void showFirstFault() {
        int words[FAULT_WORD_COUNT];
        FaultWordsNow(words);
        // Rows are numbered from 1. A value of 0 or less means no fault, and the table row is row
        // - 1.
        int row = FirstFaultRow(words);
        auto *faults = qobject_cast<QTableWidget *>(ControlWidget(panelMain, PanelMain::TABLE_1));
        if (row > 0 && faults)
            faults->scrollToItem(faults->item(row - 1, 0), QAbstractItemView::PositionAtTop);
    }

    // "TOOLS" between "DEBUG" and "Help".
    void addMenu() {
        QMenuBar *bar = MenuBarWidget(panelMain);
        if (!bar)
            return;
        menu_ = new QMenu("&TOOLS", bar); // Alt+T; each entry has its letter too
        menu_->setObjectName("MENU_TOOLS");
        // The last entry of the specified four is "Help"; it opens a menu of its own.
        QAction *help = bar->actions().isEmpty() ? nullptr : bar->actions().back();
        bar->insertMenu(help, menu_);
        if (help)
            AddHelpMenu(help, PanelWidget(panelMain));
        QAction *status = menu_->addAction("&Link status…");
        status->setObjectName("TOOLS_LINK_STATUS");
        connect(status, &QAction::triggered, this, [this] {
            linkStatus_->refresh();
            BringUpWindow(linkStatus_);
        });
        menu_->addSeparator();
        add("TOOLS_SAVE", "&Save parameters…", [this] {
            std::string path = ChooseFile(FilePurpose::SaveParameters, PanelWidget(panelMain));
            if (!path.empty())
                parameters_->startSave(path, portText());
        });
        add("TOOLS_COMPARE", "&Compare with file…", [this] {
            std::string path = ChooseFile(FilePurpose::OpenParameters, PanelWidget(panelMain));
            if (!path.empty())
                parameters_->startCompare(path);
        });
        add("TOOLS_RESTORE", "&Restore from file…", [this] {
            std::string path = ChooseFile(FilePurpose::OpenParameters, PanelWidget(panelMain));
            if (!path.empty())
                parameters_->startRestore(path);
        });
        add("TOOLS_DIFF_FILES", "Compare t&wo files…", [this] {
            QWidget *main = PanelWidget(panelMain);
            std::string first = ChooseFile(FilePurpose::FirstOfTwo, main);
            std::string second = first.empty() ? "" : ChooseFile(FilePurpose::SecondOfTwo, main);
            if (!second.empty())
                fileDiff_->compare(first, second);
        });
        add("TOOLS_REPORT", "P&arameter report…", [this] {
            QWidget *main = PanelWidget(panelMain);
            std::string path = ChooseFile(FilePurpose::Report, main);
            if (!path.empty())
                parameters_->startReport(path, portText(),
                                         ChooseFile(FilePurpose::ReportReference, main));
        });
        add("TOOLS_SNAPSHOTS", "S&napshots…", [this] {
            snapshotWindow_->refresh();
            BringUpWindow(snapshotWindow_);
        });
        menu_->addSeparator();
        // The same action starts and stops recording. toggleRecording and stopRecording change its
        // text to match.
        recordAction_ = add("TOOLS_RECORD", "Recor&d live data…", [this] { toggleRecording(); });
        // For spreadsheets in a language that writes decimal commas; remembered.
        commaAction_ = add("TOOLS_DECIMAL_COMMA", "Record with decimal co&mmas",
                           [this] { CsvFormat::Remember(commaAction_->isChecked()); });
        commaAction_->setCheckable(true);
        commaAction_->setChecked(CsvFormat::Remembered().decimal == ',');
        commaAction_->setToolTip("\"1,5\" between semicolons instead of \"1.5\" between commas");
        add("TOOLS_PLOTS", "Live &plots…", [this] { BringUpWindow(plots_); });
        add("TOOLS_OPEN_RECORDING", "&Open recording…", [] {
            std::string path = ChooseFile(FilePurpose::OpenRecording, PanelWidget(panelMain));
            if (!path.empty())
                openRecording(path);
        });
        add("TOOLS_FAULTS", "Fault &history…", [this] {
            faultWindow_->refresh();
            BringUpWindow(faultWindow_);
        });
        add("TOOLS_TRAFFIC", "&Traffic monitor…", [this] {
            traffic_->update();
            BringUpWindow(traffic_);
        });
        menu_->addSeparator();
        // Checking the entry switches fast live data. tick keeps the check mark in step
        // afterwards.
        fastAction_ = add("TOOLS_FAST", "&Fast live data",
                          [this] { SetFastLiveData(fastAction_->isChecked()); });
        fastAction_->setCheckable(true);
        fastAction_->setChecked(FastLiveData());
        fastAction_->setToolTip("Takes each reply as soon as it is whole and sends the next "
                                "request at once: about 20 readings a second at 19200 baud");
        addLanguageMenu();
    }

    // The panels' language, remembered; the panels are built in it when qentool starts.
    void addLanguageMenu() {
        // The group makes the choices exclusive. A choice is only stored, and the panels change on
        // the next start.
        QMenu *languages = menu_->addMenu("Lan&guage");
        languages->setObjectName("TOOLS_LANGUAGE");
        auto *group = new QActionGroup(languages);
        const std::pair<LanguageChoice, const char *> choices[] = {
            {LanguageChoice::System, "As the &system's language"},
            {LanguageChoice::Original, "&Original texts (DEBUG panel in Chinese)"},
            {LanguageChoice::English, "&English"}};
        LanguageChoice now = RememberedLanguage();
        for (const auto &[choice, text] : choices) {
            QAction *action = languages->addAction(text);
            action->setCheckable(true);
            action->setChecked(choice == now);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [choice] {
                RememberLanguage(choice);
                QMessageBox::information(
                    PanelWidget(panelMain), "Language",
                    EnglishChosen(choice)
                        ? "The panels will be in English when qentool starts next."
                        : "The panels will show their original texts when qentool starts next.");
            });
        }
    }

    // Creates a named menu entry that runs the given function when triggered, and returns the
    // action for callers that change its text or check state.
    QAction *add(const char *name, const char *text, std::function<void()> run) {
        QAction *action = menu_->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    }

    StatusBar *statusBar_ = nullptr;
    // Not deleted in the destructor, because their panels own them.
    std::vector<PanelStatusLine *> panelLines_; // owned by their panels
    LinkStatusWindow *linkStatus_ = nullptr;
    ParameterWindow *parameters_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *recordAction_ = nullptr;
    QAction *fastAction_ = nullptr;
    QAction *commaAction_ = nullptr;
    LivePlotsWindow *plots_ = nullptr;
    TrafficMonitorWindow *traffic_ = nullptr;
    FileDiffWindow *fileDiff_ = nullptr;
    QPointer<FindControllerWindow> finder_; // COM CONFIGURE's: it may go first
    Recorder recorder_;
    // Declared after recorder_, so it is destroyed before it.
    ReconnectWatcher reconnect_;
    WriteReport writes_;
    std::unique_ptr<RowMarks> rowMarks_;
    std::unique_ptr<FactoryRestoreGuard> factoryGuard_;
    std::unique_ptr<WriteGuards> writeGuards_;
    SnapshotKeeper snapshots_;
    FaultHistory faultHistory_;
    FaultHistoryWindow *faultWindow_ = nullptr;
    SnapshotWindow *snapshotWindow_ = nullptr;
    std::string remembered_;
    StaleMarking stale_;
    QTimer timer_;
    ToolsView view_;
    // Sequence number of the last journal entry lastRefusal has read.
    uint64_t refusalSeen_ = 0;
    // Result code of the last refused reply, 0 when none is outstanding.
    int refusal_ = 0;
};

// Exists only between started and stopping, and only when the Qt main panel exists.
std::unique_ptr<Tools> tools;

void started() {
    // Without the Qt main panel, no Tools is built and the free functions below return empty
    // values.
    if (PanelWidget(panelMain)) // the tools need the Qt view
        tools = std::make_unique<Tools>();
}

void stopping() {
    // Runs the Tools destructor, which clears the refusal handler and stops the recorder.
    tools.reset();
}

} // namespace

void InstallTools(const ToolsOptions &chosen) {
    // The options must be stored before started runs, because the constructor reads them.
    options = chosen;
    SetProgramExtensions({started, stopping});
}

ToolsView CurrentToolsView() {
    // An empty ToolsView while Tools does not exist.
    return tools ? tools->view() : ToolsView{};
}

std::string CurrentRowMark(int table, int record) {
    return tools ? tools->rowMark(table, record) : std::string();
}

void TickTools() {
    // An extra tick outside the timer. It does nothing while Tools does not exist.
    if (tools)
        tools->tick();
}
