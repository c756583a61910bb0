/*
 * Builds the TOOLS menu in the main window's menu bar and owns the windows its entries open. All
 * of them are made at construction with the main window as parent; the controller finder is
 * parented to the COM CONFIGURE panel when that exists. Entries ask ChooseFile for paths and hand
 * them to the parameter, diff and plot windows. The snapshot window reaches the parameter window
 * through two callbacks. tick, called by the owner, refreshes only windows that are shown and puts
 * the Fast live data check mark back in line with the setting.
 */
#include "tools/desktop/tools_menu.h"

#include "platform/qt_view.h"
#include "serial/fast_live_data.h"
#include "tools/common/csv_text.h"
#include "tools/common/language.h"
#include "tools/desktop/end_of_line_window.h"
#include "tools/desktop/fault_history_window.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/file_diff_window.h"
#include "tools/desktop/find_controller_window.h"
#include "tools/desktop/help_menu.h"
#include "tools/desktop/link_status_window.h"
#include "tools/desktop/live_plots_window.h"
#include "tools/desktop/network_port_dialog.h"
#include "tools/desktop/parameter_window.h"
#include "tools/desktop/recording_control.h"
#include "tools/desktop/results_window.h"
#include "tools/desktop/snapshot_window.h"
#include "tools/desktop/traffic_monitor_window.h"
#include "tools/link/link_status.h"
#include "ui/panels.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>

#include <cstdio>

ToolsMenu::ToolsMenu(QWidget *mainWindow, std::function<std::string()> portText,
                     FaultHistory &faults, RecordingControl &recording)
    : main_(mainWindow), portText_(std::move(portText)), recording_(recording) {
    linkStatus_ = new LinkStatusWindow(main_);
    parameters_ = new ParameterWindow(main_);
    // portText_ is already moved in, so the member is what is passed on.
    parameters_->setPortText(portText_);
    plots_ = new LivePlotsWindow(main_);
    traffic_ = new TrafficMonitorWindow(main_);
    fileDiff_ = new FileDiffWindow(main_);
    faultWindow_ = new FaultHistoryWindow(main_, faults);
    snapshots_ = new SnapshotWindow(
        main_, [this](const std::string &path) { parameters_->startCompare(path); },
        [this](const std::string &path) { parameters_->startRestore(path); });
    endOfLine_ = new EndOfLineWindow(main_);
    results_ = new ResultsWindow(main_);
    // A window of COM CONFIGURE's, which may be modal: so it takes clicks.
    QWidget *com = PanelWidget(child);
    // Falls back to the main window when the COM CONFIGURE panel is missing.
    finder_ = new FindControllerWindow(com ? com : main_);
    AddFindControllerButton(com, finder_);
    AddNetworkPortButton(com);
    addEntries();
}

// The snapshot window, whose callbacks call parameters_, is deleted before the parameter window;
// menu_ goes last.
ToolsMenu::~ToolsMenu() {
    delete results_;
    delete endOfLine_; // an unfinished run ends with it: its safe state is not waited for
    delete snapshots_;
    delete faultWindow_;
    delete linkStatus_;
    delete parameters_;
    delete plots_;
    delete traffic_;
    delete fileDiff_;
    delete finder_;
    delete menu_;
}

void ToolsMenu::tick(bool faultsChanged, bool snapshotTaken, const std::string &snapshotTrouble) {
    // The fault and snapshot windows are refreshed only when shown and something changed. The
    // trouble text is passed on every tick, so an empty one clears an earlier message.
    if (faultsChanged && faultWindow_->isVisible())
        faultWindow_->refresh();
    if (snapshotTaken && snapshots_->isVisible())
        snapshots_->refresh();
    snapshots_->setTrouble(snapshotTrouble);
    // The check mark is corrected whenever it no longer matches the setting.
    if (fastAction_ && fastAction_->isChecked() != FastLiveData())
        fastAction_->setChecked(FastLiveData());
    if (linkStatus_->isVisible())
        linkStatus_->refresh();
}

void ToolsMenu::showFaults() {
    int words[FAULT_WORD_COUNT];
    FaultWordsNow(words);
    // Row 0 or less means no active fault. Row r scrolls the main panel's fault table to its row r
    // - 1.
    int row = FirstFaultRow(words);
    auto *faults = qobject_cast<QTableWidget *>(ControlWidget(panelMain, PanelMain::TABLE_1));
    if (row > 0 && faults)
        faults->scrollToItem(faults->item(row - 1, 0), QAbstractItemView::PositionAtTop);
    faultWindow_->refresh();
    BringUpWindow(faultWindow_);
}

void ToolsMenu::openRecording(const std::string &path, bool commandLine) {
    std::string error;
    // On success nothing else is said. On failure the reason goes to a warning box, and also to
    // stderr when the path came from the command line.
    if (LivePlotsWindow::OpenRecording(path, main_, &error))
        return;
    if (commandLine) // said where it was asked for, too
        std::fprintf(stderr, "qentool: cannot show the recording: %s\n", error.c_str());
    QMessageBox::warning(main_, "Open recording",
                         QString::fromStdString("Cannot show the recording: " + error));
}

// "TOOLS" between "DEBUG" and "Help".
void ToolsMenu::addEntries() {
    QMenuBar *bar = MenuBarWidget(panelMain);
    if (!bar)
        return;
    menu_ = new QMenu("&TOOLS", bar); // Alt+T; each entry has its letter too
    menu_->setObjectName("MENU_TOOLS");
    // The last entry of the specified four is "Help"; it opens a menu of its own.
    QAction *help = bar->actions().isEmpty() ? nullptr : bar->actions().back();
    bar->insertMenu(help, menu_);
    if (help)
        AddHelpMenu(help, main_);
    QAction *status = menu_->addAction("&Link status…");
    status->setObjectName("TOOLS_LINK_STATUS");
    connect(status, &QAction::triggered, this, [this] {
        linkStatus_->refresh();
        BringUpWindow(linkStatus_);
    });
    menu_->addSeparator();
    add("TOOLS_SAVE", "&Save parameters…", [this] {
        std::string path = ChooseFile(FilePurpose::SaveParameters, main_);
        // Like every file entry here, this does nothing when the chooser returns an empty path.
        if (!path.empty())
            parameters_->startSave(path, portText_());
    });
    add("TOOLS_COMPARE", "&Compare with file…", [this] {
        std::string path = ChooseFile(FilePurpose::OpenParameters, main_);
        if (!path.empty())
            parameters_->startCompare(path);
    });
    add("TOOLS_RESTORE", "&Restore from file…", [this] {
        std::string path = ChooseFile(FilePurpose::OpenParameters, main_);
        if (!path.empty())
            parameters_->startRestore(path);
    });
    add("TOOLS_DIFF_FILES", "Compare t&wo files…", [this] {
        QWidget *main = main_;
        std::string first = ChooseFile(FilePurpose::FirstOfTwo, main);
        // The second file is asked for only when a first was chosen, and the diff runs only with
        // both.
        std::string second = first.empty() ? "" : ChooseFile(FilePurpose::SecondOfTwo, main);
        if (!second.empty())
            fileDiff_->compare(first, second);
    });
    add("TOOLS_REPORT", "P&arameter report…", [this] {
        QWidget *main = main_;
        std::string path = ChooseFile(FilePurpose::Report, main);
        // The reference file is chosen after the report path and passed on as returned, empty
        // included.
        if (!path.empty())
            parameters_->startReport(path, portText_(),
                                     ChooseFile(FilePurpose::ReportReference, main));
    });
    add("TOOLS_SNAPSHOTS", "S&napshots…", [this] {
        snapshots_->refresh();
        BringUpWindow(snapshots_);
    });
    menu_->addSeparator();
    // The action is handed to recording_, and each trigger toggles the recording.
    recording_.setAction(
        add("TOOLS_RECORD", "Recor&d live data…", [this] { recording_.toggle(); }));
    // For spreadsheets in a language that writes decimal commas; remembered.
    commaAction_ = add("TOOLS_DECIMAL_COMMA", "Record with decimal co&mmas",
                       [this] { CsvFormat::Remember(commaAction_->isChecked()); });
    commaAction_->setCheckable(true);
    commaAction_->setChecked(CsvFormat::Remembered().decimal == ',');
    commaAction_->setToolTip("\"1,5\" between semicolons instead of \"1.5\" between commas");
    add("TOOLS_END_OF_LINE", "&End-of-line test…", [this] { BringUpWindow(endOfLine_); });
    add("TOOLS_TEST_RESULTS", "Test res&ults…", [this] {
        results_->refresh();
        BringUpWindow(results_);
    });
    add("TOOLS_PLOTS", "Live &plots…", [this] { BringUpWindow(plots_); });
    add("TOOLS_OPEN_RECORDING", "&Open recording…", [this] {
        std::string path = ChooseFile(FilePurpose::OpenRecording, main_);
        if (!path.empty())
            openRecording(path, false);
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
    fastAction_ =
        add("TOOLS_FAST", "&Fast live data", [this] { SetFastLiveData(fastAction_->isChecked()); });
    fastAction_->setCheckable(true);
    fastAction_->setChecked(FastLiveData());
    fastAction_->setToolTip("Takes each reply as soon as it is whole and sends the next "
                            "request at once: about 20 readings a second at 19200 baud");
    addLanguageMenu();
}

// The panels' language, remembered; the panels are built in it when qentool starts.
void ToolsMenu::addLanguageMenu() {
    QMenu *languages = menu_->addMenu("Lan&guage");
    languages->setObjectName("TOOLS_LANGUAGE");
    auto *group = new QActionGroup(languages);
    // The three choices form an exclusive group with the remembered one checked. Choosing one only
    // stores it and says it takes effect at the next start.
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
        connect(action, &QAction::triggered, this, [this, choice] {
            RememberLanguage(choice);
            QMessageBox::information(
                main_, "Language",
                EnglishChosen(choice)
                    ? "The panels will be in English when qentool starts next."
                    : "The panels will show their original texts when qentool starts next.");
        });
    }
}

QAction *ToolsMenu::add(const char *name, const char *text, std::function<void()> run) {
    QAction *action = menu_->addAction(text);
    action->setObjectName(name);
    // The menu object is the connection's context, so the handler stops being called once the
    // ToolsMenu is destroyed. The returned action lets callers make it checkable or hand it on.
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
}
