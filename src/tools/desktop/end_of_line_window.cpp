/*
 * Runs an end-of-line test from one window through the phases Idle, ReadingTables, Running and
 * Finished. Enter calls start, which checks the plan, the serial number and the port, then begins
 * a TableRead. A 50 ms timer calls step, which polls that read until beginRun saves a snapshot and
 * builds a PlanRunner. From then on step polls the runner, redraws the steps table and the prompt,
 * and calls finishRun when the runner reports done. finishRun keeps the record through
 * KeepTestRun; Esc aborts through the runner or cancels the read, and the destructor abandons a
 * run still going.
 */
#include "tools/desktop/end_of_line_window.h"

#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "tools/common/catalogue.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/table_cell.h"
#include "tools/testplan/results_store.h"
#include "tools/workshop/snapshots.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes of the steps table; Columns is their count, used to size the table and to fill
// the empty cells.
enum Column { Step, Live, Limits, Verdict, Detail, Columns };

const char *const PLAN_KEY = "testplan/plan";
const char *const OPERATOR_KEY = "testplan/operator";
const char *const RESULTS_KEY = "testplan/results";

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// Opened anew at each use under the same organisation and application names, so every read and
// write reaches the same stored plan, operator and results entries.
QSettings settings() {
    return QSettings("qentool", "qentool");
}

// Steps without limits show an empty cell. Otherwise, for example, low 11.5, high 14 and unit V
// give both numbers as ShortNumber writes them, joined by " to " and followed by " V".
std::string limitsText(const StepRecord &s) {
    if (!s.hasLimits)
        return {};
    return ShortNumber(s.low) + " to " + ShortNumber(s.high) + (s.unit.empty() ? "" : " " + s.unit);
}

} // namespace

EndOfLineWindow::EndOfLineWindow(QWidget *parent)
    : ToolWindow(parent, "END_OF_LINE", "End-of-line test", Qt::Window) {
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    planLabel_ = new QLabel("no plan chosen", this);
    planLabel_->setObjectName("EOL_PLAN");
    planLabel_->setWordWrap(true);
    auto *choose = new QPushButton("Choose &plan…", this);
    choose->setObjectName("EOL_CHOOSE_PLAN");
    // Not auto-default, so a focused button does not take Enter away from keyPressEvent.
    choose->setAutoDefault(false);
    auto *planRow = new QHBoxLayout();
    planRow->addWidget(planLabel_, 1);
    planRow->addWidget(choose);
    form->addRow("Plan:", planRow);
    serial_ = new QLineEdit(this);
    serial_->setObjectName("EOL_SERIAL");
    serial_->setPlaceholderText("type or scan the unit's serial number, then Enter");
    // The operator and results fields start from the values saved by the last start.
    operator_ = new QLineEdit(settings().value(OPERATOR_KEY).toString(), this);
    operator_->setObjectName("EOL_OPERATOR");
    results_ = new QLineEdit(settings().value(RESULTS_KEY).toString(), this);
    results_->setObjectName("EOL_RESULTS");
    results_->setPlaceholderText("results.sqlite in qentool's data folder, or "
                                 "postgresql://USER@HOST/DATABASE");
    auto label = [this](const char *text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label("&Serial number:", serial_), serial_);
    form->addRow(label("&Operator:", operator_), operator_);
    form->addRow(label("&Results:", results_), results_);
    prompt_ = new QLabel(this);
    prompt_->setObjectName("EOL_PROMPT");
    prompt_->setWordWrap(true);
    prompt_->setStyleSheet("background: #fff3b0; padding: 8px; font-size: 16pt;");
    prompt_->hide();
    steps_ = new QTableWidget(0, Columns, this);
    steps_->setObjectName("EOL_STEPS");
    steps_->setHorizontalHeaderLabels({"Step", "Live value", "Limits", "Verdict", "Detail"});
    steps_->verticalHeader()->hide();
    steps_->setWordWrap(false);
    steps_->setFocusPolicy(Qt::NoFocus); // the keys stay with the serial number
    steps_->setSelectionMode(QAbstractItemView::NoSelection);
    steps_->horizontalHeader()->setStretchLastSection(true);
    verdict_ = new QLabel(this);
    verdict_->setObjectName("EOL_VERDICT");
    verdict_->setAlignment(Qt::AlignCenter);
    verdict_->setWordWrap(true);
    status_ = new QLabel(this);
    status_->setObjectName("EOL_STATUS");
    status_->setWordWrap(true);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(status_, 1);
    QPushButton *close = addCloseButton(buttons);
    close->setAutoDefault(false);
    layout->addLayout(form);
    layout->addWidget(prompt_);
    layout->addWidget(steps_, 1);
    layout->addWidget(verdict_);
    layout->addLayout(buttons);
    setDefaultButton(nullptr); // Enter is the test's (keyPressEvent)
    connect(choose, &QPushButton::clicked, this, [this] {
        std::string path = ChooseFile(FilePurpose::TestPlan, this);
        if (!path.empty())
            loadPlan(path);
        // Focus returns to the serial field whether or not a plan was chosen, so the scanner's
        // next input lands there.
        serial_->setFocus();
    });
    // The timer runs only from start until finishRun or a cancel, polling every 50 ms.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    say("Choose a plan (Alt+P), then type or scan a serial number and press Enter.");
    // Focus given to the window goes to the serial field, where a scanner types.
    setFocusProxy(serial_);
    sizeWithinScreen(QSize(900, 640));
}

EndOfLineWindow::~EndOfLineWindow() {
    // Only a running plan has anything to keep. During a table read nothing has been written yet,
    // so returning early is enough.
    if (phase_ != Phase::Running)
        return;
    // The program's QUIT stops the link at once: nothing more can reach the unit, so the
    // run is kept as what it is, a unit that may be left in test mode.
    runner_->abandon("the program was ended during the run");
    // Fast live data goes back to how it was before beginRun turned it on.
    SetFastLiveData(wasFast_);
    KeepTestRun(runner_->record(), results_->text().trimmed().toStdString(), resultsReachable_);
}

// The remembered plan is read when the window is first shown, not at every start of the
// program.
void EndOfLineWindow::showEvent(QShowEvent *event) {
    ToolWindow::showEvent(event);
    std::string remembered = settings().value(PLAN_KEY).toString().toStdString();
    // planLoaded_ limits this to the first successful load. A remembered plan that fails to load
    // is tried again at each show.
    if (!planLoaded_ && !remembered.empty())
        loadPlan(remembered);
}

void EndOfLineWindow::say(const std::string &text) {
    status_->setText(qs(text));
}

void EndOfLineWindow::showVerdict(const std::string &text, const char *colour) {
    verdict_->setText(qs(text));
    verdict_->setStyleSheet(QString("font-size: 40pt; font-weight: bold; color: white; "
                                    "background: %1; padding: 12px;")
                                .arg(colour));
    // An empty text hides the banner; the colour is still applied.
    verdict_->setVisible(!text.empty());
}

bool EndOfLineWindow::loadPlan(const std::string &path) {
    std::vector<std::string> problems;
    TestPlan plan;
    // A refused plan leaves the previous plan, its table and planLoaded_ as they were; only the
    // status line shows the problems.
    if (!LoadTestPlan(path, &plan, &problems)) {
        std::string text = "This plan is refused:";
        for (const std::string &p : problems)
            text += "\n" + p;
        say(text);
        return false;
    }
    plan_ = plan;
    planLoaded_ = true;
    // The path is remembered only after a successful load, so a refused file never replaces the
    // remembered plan.
    settings().setValue(PLAN_KEY, qs(path));
    planLabel_->setText(qs("\"" + plan.name + "\" " + plan.version + " — " +
                           std::to_string(plan.steps.size()) + " steps (" + path + ")"));
    // One row per step. The other cells stay blank until showSteps fills them, and showSteps only
    // updates existing items, which are created here.
    steps_->setRowCount(static_cast<int>(plan.steps.size()));
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        steps_->setItem(static_cast<int>(i), Step, ReadOnlyCell(qs(plan.steps[i].name)));
        for (int c = Live; c < Columns; ++c)
            steps_->setItem(static_cast<int>(i), c, ReadOnlyCell(""));
    }
    steps_->resizeColumnToContents(Step);
    showVerdict("", "gray");
    say("Type or scan the serial number and press Enter to test.");
    return true;
}

bool EndOfLineWindow::start() {
    std::string serial = serial_->text().trimmed().toStdString();
    // The first unmet condition wins, in this order: no plan, an empty serial number, then a port
    // that is not open.
    std::string why = !planLoaded_     ? "Choose a plan first (Alt+P)."
                      : serial.empty() ? "Type or scan the unit's serial number first."
                      : TheLink().portState() != Link::PortState::Open
                          ? "No controller connected: open its port in COM CONFIGURE first."
                          : "";
    if (!why.empty()) {
        say(why);
        return false;
    }
    settings().setValue(OPERATOR_KEY, operator_->text());
    settings().setValue(RESULTS_KEY, results_->text());
    std::string note;
    // The database is tried before the run, but the run goes ahead even when it is not reached.
    // resultsReachable_ passes that outcome to KeepTestRun later, and the reach lines are put in
    // front of the status text.
    ResultsReach reach = ReachResultsDatabase(results_->text().trimmed().toStdString());
    resultsReachable_ = reach.reached;
    for (const std::string &line : reach.lines)
        note += line + " ";
    // Read-only so that a scan during the run cannot change the serial number the record is built
    // from in beginRun.
    serial_->setReadOnly(true);
    showVerdict("TESTING", "#2060a0");
    say(note + "Reading the controller's parameters first (kept as a snapshot)… Esc aborts.");
    // The parameters kept before the first write, as before a restore.
    tables_ = std::make_unique<TableRead>();
    tables_->start(0);
    phase_ = Phase::ReadingTables;
    timer_.start();
    return true;
}

void EndOfLineWindow::beginRun() {
    // The same device name goes into the snapshot and the test record.
    std::string device = TheLink().device();
    std::string error;
    // A snapshot is tried only when the read succeeded. An empty name means nothing was kept, and
    // the message shows the failure of whichever step failed.
    std::string snapshot = tables_->ok() ? SaveSnapshot(device, &error) : std::string();
    if (snapshot.empty()) {
        // Finished without a new record: Enter then starts a fresh attempt, unless the serial
        // number equals the one in the last finished record.
        phase_ = Phase::Finished;
        timer_.stop();
        serial_->setReadOnly(false);
        showVerdict("NOT TESTED", "#806000");
        say("Nothing was sent: the controller's parameters could not be kept first (" +
            (tables_->ok() ? error : tables_->failure()) + ").");
        return;
    }
    // The record carries the snapshot's name, so each run can be traced to the parameters kept
    // before it.
    runner_ = std::make_unique<PlanRunner>(
        plan_, NewTestRecord(serial_->text().trimmed().toStdString(),
                             operator_->text().trimmed().toStdString(), device, snapshot));
    // The plan's live values as they come (about 20 a second), for the run only.
    wasFast_ = FastLiveData();
    SetFastLiveData(true);
    phase_ = Phase::Running;
    say("Testing " + serial_->text().toStdString() +
        "… Esc aborts (the unit is put back in its "
        "safe state).");
}

void EndOfLineWindow::step() {
    if (phase_ == Phase::ReadingTables) {
        if (tables_->poll())
            beginRun();
        return;
    }
    if (phase_ != Phase::Running)
        return;
    // Reported only while the runner is not already waiting for the port, so a Lost state is
    // passed on once rather than at every poll.
    if (!runner_->waitingForPort() && TheLink().portState() == Link::PortState::Lost)
        runner_->portLost("the port was lost");
    bool done = runner_->poll();
    showSteps();
    std::string prompt = runner_->promptWaiting();
    // The text is set even when no prompt waits; only the visibility hides it.
    prompt_->setText(qs(prompt + "\n(then press Enter)"));
    prompt_->setVisible(!prompt.empty());
    if (runner_->waitingForPort())
        say("The port was lost: the unit is put back in its safe state as soon as it returns.");
    if (done)
        finishRun();
}

void EndOfLineWindow::showSteps() {
    const TestRecord &r = runner_->record();
    // Bounded by both counts, so a record with more steps than table rows never reaches a missing
    // row.
    for (size_t i = 0; i < r.steps.size() && i < static_cast<size_t>(steps_->rowCount()); ++i) {
        const StepRecord &s = r.steps[i];
        int row = static_cast<int>(i);
        // Only the step at stepAt shows the runner's live text; earlier steps show their kept
        // value and unit.
        bool now = runner_->runningSteps() && i == runner_->stepAt();
        steps_->item(row, Live)->setText(now          ? qs(runner_->liveText())
                                         : s.hasValue ? qs(ShortNumber(s.value) + " " + s.unit)
                                                      : "");
        steps_->item(row, Limits)->setText(qs(limitsText(s)));
        // While the steps run, rows beyond the current one show no verdict. Once the steps are
        // done, every row shows StepVerdictText.
        bool ahead = runner_->runningSteps() && i > runner_->stepAt(); // not reached yet
        steps_->item(row, Verdict)
            ->setText(now     ? "running"
                      : ahead ? ""
                              : StepVerdictText(s.verdict));
        steps_->item(row, Verdict)
            ->setForeground(s.verdict == StepVerdict::Pass   ? QColor("#107010")
                            : s.verdict == StepVerdict::Fail ? QColor("#c00000")
                                                             : QColor("#404040"));
        steps_->item(row, Detail)->setText(qs(s.detail));
        if (now)
            steps_->scrollToItem(steps_->item(row, Step));
    }
}

void EndOfLineWindow::finishRun() {
    timer_.stop();
    SetFastLiveData(wasFast_);
    phase_ = Phase::Finished;
    prompt_->hide();
    // The record is copied out, so the Enter check below can compare the next serial number with
    // it, independently of runner_.
    lastRecord_ = std::make_unique<TestRecord>(runner_->record());
    const TestRecord &r = *lastRecord_;
    bool safe = r.safeStateConfirmed;
    // The banner is orange when the safe state was not confirmed, whatever the verdict; otherwise
    // it is green on a pass and red on anything else.
    showVerdict(r.verdict(), !safe ? "#b05000" : r.passed() ? "#108010" : "#c00000");
    std::string text = r.safeStateText + ". ";
    for (const std::string &line :
         KeepTestRun(r, results_->text().trimmed().toStdString(), resultsReachable_))
        text += line + ". ";
    say(text + "Enter: the next unit.");
    serial_->setReadOnly(false);
}

void EndOfLineWindow::keyPressEvent(QKeyEvent *event) {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Outside a run, Esc falls through to ToolWindow's own handling.
    if (event->key() == Qt::Key_Escape && running()) {
        if (runner_)
            runner_->abort("aborted by the operator (Esc)");
        else if (phase_ == Phase::ReadingTables) {
            tables_->cancel();
            phase_ = Phase::Idle;
            timer_.stop();
            serial_->setReadOnly(false);
            showVerdict("", "gray");
            say("Not started: nothing was sent.");
        }
        return;
    }
    if (enter) {
        // A waiting prompt takes Enter first, so the operator's confirmation never starts or
        // clears anything.
        if (phase_ == Phase::Running && !runner_->promptWaiting().empty())
            runner_->confirm();
        else if (phase_ == Phase::Finished && serial_->isReadOnly() == false && lastRecord_ &&
                 serial_->text().trimmed().toStdString() == lastRecord_->serial) {
            serial_->clear(); // the next unit
            showVerdict("", "gray");
            phase_ = Phase::Idle;
            say("Type or scan the next serial number and press Enter.");
        } else if (!running())
            start();
        return;
    }
    ToolWindow::keyPressEvent(event);
}
