/*
 * Runs one of four parameter jobs at a time in one tool window, never blocking. Each start* calls
 * begin to reset the state and show only the controls that job uses; Compare and Restore first
 * read and check the file in readFileFirst, and every job then goes through readTables, which
 * starts a TableRead that the 100 ms timer polls through step. When the read ends, tablesRead
 * saves the file or writes the report, or compares with the file and fills the table. A restore
 * takes the ticked rows, asks once about unusual values, keeps a snapshot, then polls a Restore
 * through the same step until restoreDone shows each register's outcome.
 */
#include "tools/desktop/parameter_window.h"

#include "platform/qt_view.h"
#include "tools/common/words.h"
#include "tools/desktop/question.h"
#include "tools/workshop/parameter_report.h"
#include "tools/workshop/snapshots.h"

#include <QCheckBox>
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

// Columns of the comparison; the tick column is there for a restore only.
enum Column { Tick, Address, Name, InFile, InController, State, Columns };

// A cell that shows its whole text in its tooltip, for when the column is too narrow.
QTableWidgetItem *cell(const std::string &text) {
    // Enabled only: not selectable or editable; fillTable makes the tick cells of differing rows
    // checkable itself.
    auto *item = new QTableWidgetItem(qs(text));
    item->setFlags(Qt::ItemIsEnabled);
    item->setToolTip(qs(text));
    return item;
}

} // namespace

ParameterWindow::ParameterWindow(QWidget *parent)
    : ToolWindow(parent, "PARAMETER_WINDOW", "Parameters", Qt::Tool) {
    auto *layout = new QVBoxLayout(this);
    fileLine_ = new QLabel(this);
    fileLine_->setObjectName("PARAMETER_FILE");
    fileLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLine_->setWordWrap(true); // a long path must not widen the window past the screen
    status_ = new QLabel(this);
    status_->setObjectName("PARAMETER_STATUS");
    status_->setWordWrap(true);
    // One column per Column value, Tick to State; Columns is their count.
    table_ = new QTableWidget(0, Columns, this);
    table_->setObjectName("PARAMETER_TABLE");
    table_->setHorizontalHeaderLabels(
        {"Restore", "Register", "Parameter", "In the file", "In the controller", "State"});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setWordWrap(false);
    // The names and the states share the width the window has; long ones are cut with
    // "…" and shown whole in their tooltips.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents except Name and State, which take the width that is left.
    table_->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(State, QHeaderView::Stretch);
    store_ = new QCheckBox("Then &store them in the controller", this);
    store_->setToolTip("\"Parameter store\": register 2655 set to 1, so the controller keeps "
                       "them over a power cycle. Done only when every register was written "
                       "and verified.");
    store_->setObjectName("STORE_AFTER_RESTORE");
    restoreButton_ = new QPushButton("Restore the ticked registers", this);
    restoreButton_->setObjectName("RESTORE_BUTTON");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("CLOSE_BUTTON");
    close_ = close;
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(store_, 1);
    buttons->addWidget(restoreButton_);
    buttons->addWidget(close);
    layout->addWidget(fileLine_);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(restoreButton_, &QPushButton::clicked, this, [this] { restoreTicked(); });
    // The timer's only handler is step, for the table read and for the restore alike.
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

void ParameterWindow::say(const std::string &text, bool failure) {
    // The style is cleared on an ordinary line, so an earlier failure's red does not linger.
    status_->setStyleSheet(failure ? "color: #c00000; font-weight: bold;" : "");
    status_->setText(qs(text));
    status_->setAccessibleName(qs(text));
    if (job_ == Job::Save || job_ == Job::Report) // a line of result: as large as it needs
        fitToContents(QSize(640, 400));
}

void ParameterWindow::begin(Job job, const std::string &path, const char *title) {
    // Stopped first, so no poll belonging to the previous job reaches step once the state is
    // reset.
    timer_.stop();
    job_ = job;
    path_ = path;
    // Cleared so that step polls the table read, not a restore.
    restoring_ = false;
    rows_.clear();
    table_->setRowCount(0);
    // The tick column is shown for a restore only; Save and Report end in one line of result and
    // hide the whole table.
    table_->setColumnHidden(Tick, job != Job::Restore);
    table_->setVisible(job != Job::Save && job != Job::Report);
    store_->setVisible(job == Job::Restore);
    store_->setChecked(false);
    restoreButton_->setVisible(job == Job::Restore);
    restoreButton_->setEnabled(false);
    setWindowTitle(title);
    fileLine_->setText(qs("File: " + path));
    setDefaultButton(job == Job::Restore ? restoreButton_ : close_);
    // Save and Report fit their few lines; Compare and Restore are sized for the table.
    if (job == Job::Save || job == Job::Report)
        fitToContents(QSize(640, 400));
    else
        sizeWithinScreen(QSize(820, 560));
    BringUpWindow(this);
}

// Compare and restore start from the file: a bad one is refused before anything else.
bool ParameterWindow::readFileFirst() {
    std::string error;
    // A false return keeps the caller from reading the controller at all.
    if (!ReadParameterFile(path_, &file_, &error)) {
        say("Not a usable parameter file, nothing is done: " + error, true);
        return false;
    }
    // For example "File: p.csv (saved <when> from <port>, 120 registers)", followed by one "Note:"
    // line per warning in the file.
    fileLine_->setText(qs("File: " + path_ + " (saved " + file_.saved + " from " + file_.port +
                          ", " + std::to_string(file_.registers.size()) + " registers)"));
    if (!file_.warnings.empty()) {
        std::string notes;
        for (const std::string &warning : file_.warnings)
            notes += "\nNote: " + warning;
        fileLine_->setText(fileLine_->text() + qs(notes));
    }
    // Only a restore checks the values against what the controller may be sent.
    if (job_ != Job::Restore)
        return true;
    // A value the controller must not be sent refuses the whole file, as it does on the
    // command line: the file is not what it claims to be.
    FileValueProblems problems = CheckFileValues(file_);
    if (problems.refused.empty())
        return true;
    std::string lines;
    for (const std::string &line : problems.refused)
        lines += "\n" + line;
    say("Not restored, nothing is sent: " + Plural(problems.refused.size(), "value") +
            " in the file cannot be written to the controller:" + lines,
        true);
    return false;
}

void ParameterWindow::startSave(const std::string &path, const std::string &port) {
    port_ = port;
    begin(Job::Save, path, "Save parameters");
    // Save reads no file; it goes straight to the controller.
    readTables("Not saved");
}

void ParameterWindow::startReport(const std::string &path, const std::string &port,
                                  const std::string &against) {
    port_ = port;
    against_ = against;
    begin(Job::Report, path, "Parameter report");
    std::string error;
    // An unreadable reference ends the job before the controller is asked; with against empty no
    // reference is read.
    if (!against.empty() && !ReadParameterFile(against, &reference_, &error))
        return say("No report: the reference is not a usable parameter file: " + error, true);
    readTables("No report");
}

void ParameterWindow::startCompare(const std::string &path) {
    begin(Job::Compare, path, "Compare with file");
    if (readFileFirst())
        readTables("Cannot compare");
}

void ParameterWindow::startRestore(const std::string &path) {
    begin(Job::Restore, path, "Restore from file");
    if (readFileFirst())
        readTables("Cannot restore");
}

// Every job reads the six tables fresh first; without a controller it does nothing, and
// says so: "Cannot compare: the controller is not connected (...)".
void ParameterWindow::readTables(const std::string &notDone) {
    std::string why;
    // Without a controller no transfer is started and the timer stays stopped; the reason follows
    // the job's own words, its first letter lowered.
    if (!ControllerAnswers(&why))
        return say(notDone + ": the controller is not connected (" + LowerFirst(why) +
                       "). Open the port with COMMUNICATION, then try again.",
                   true);
    read_.start();
    timer_.start();
    // Called at once, so the first progress line appears without waiting for the first tick.
    step();
}

void ParameterWindow::step() {
    // While restoring, step polls the restore; a true poll means it has finished.
    if (restoring_) {
        if (restore_.poll())
            restoreDone();
        else
            say("Restoring: " + restore_.progress());
        return;
    }
    // A false poll means the read is still going; the line counts finished tables, of 6.
    if (!read_.poll())
        return say("Reading the six parameter tables from the controller: " +
                   std::to_string(read_.done()) + " of 6 ...");
    // The read is over either way; a failed read ends the job with nothing written.
    timer_.stop();
    if (!read_.ok())
        return say("Reading the parameters failed: " + read_.failure() + ". Nothing is done.",
                   true);
    tablesRead();
}

void ParameterWindow::tablesRead() {
    if (job_ == Job::Save) {
        std::string error;
        if (!WriteParameterFile(path_, port_, &error))
            return say("Not saved: " + error, true);
        return say("Saved " + std::to_string(ParameterCatalogue().size()) + " parameters to " +
                   path_);
    }
    if (job_ == Job::Report) {
        ReportSource source = ControllerReportSource(port_);
        // With no reference file an empty ParameterFile stands in for it.
        ReportReference reference{against_, against_.empty() ? ParameterFile{} : reference_};
        std::string error;
        if (!WriteParameterReport(path_, source, reference, &error))
            return say("No report: " + error, true);
        return say(ReportWritten(path_, source, reference));
    }
    // rows_ and the table rows are filled in the same order, so a table row's index is its index
    // in rows_; restoreTicked and restoreDone rely on that.
    rows_ = CompareWithController(file_);
    fillTable();
    int differ = 0;
    // Each differing row adds 1: with 3 of 120 the line reads "3 of 120 parameters differ from the
    // file", and with 1, "differs".
    for (const ComparedRegister &r : rows_)
        differ += r.differs;
    std::string summary = std::to_string(differ) + " of " + std::to_string(rows_.size()) +
                          " parameters " + (differ == 1 ? "differs" : "differ") + " from the file";
    std::string missing = MissingText(file_);
    if (!missing.empty()) // a file may hold some of the parameters only
        summary += "; " + missing + " (left as they are)";
    if (job_ == Job::Restore && differ > 0)
        summary += ". Tick what to restore; the test and command registers (2650-2662) are "
                   "left unticked";
    say(summary);
    // Restoring is offered only in a restore job with at least one difference.
    restoreButton_->setEnabled(job_ == Job::Restore && differ > 0);
}

void ParameterWindow::fillTable() {
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        const ComparedRegister &r = rows_[static_cast<size_t>(row)];
        // Test and command registers get a box but start unticked; all other differing rows start
        // ticked.
        bool special = IsTestOrCommandRegister(r.info.address);
        auto *tick = cell("");
        // Only differing rows get a check box, so only they can be ticked.
        if (r.differs) {
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(special ? Qt::Unchecked : Qt::Checked);
        }
        table_->setItem(row, Tick, tick);
        table_->setItem(row, Address, cell(std::to_string(r.info.address)));
        table_->setItem(row, Name,
                        cell(r.info.label + (special ? " (test or command register)" : "")));
        table_->setItem(row, InFile, cell(r.info.displayText(r.fileRaw)));
        table_->setItem(row, InController, cell(r.info.displayText(r.controllerRaw)));
        table_->setItem(row, State, cell(r.differs ? "differs" : "equal"));
        // Differing rows are coloured orange-brown in every column except Tick.
        if (r.differs)
            for (int column = Address; column < Columns; ++column)
                table_->item(row, column)->setForeground(QColor(0xa0, 0x40, 0x00));
    }
    table_->resizeColumnsToContents();
    sizeWithinScreen(QSize(820, 560));
}

void ParameterWindow::restoreTicked() {
    std::vector<ComparedRegister> chosen;
    // Row indices are used directly as indices into rows_.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, Tick)->checkState() == Qt::Checked)
            chosen.push_back(rows_[static_cast<size_t>(row)]);
    // Nothing ticked: no snapshot is taken and nothing is sent.
    if (chosen.empty())
        return say("Nothing is ticked: nothing to restore, nothing stored.");
    // Values outside their usual range are asked about once, all together.
    std::string unusual;
    // Each unusual value adds a line of its address and reason, so the user is asked once for all
    // of them.
    for (const ComparedRegister &r : chosen) {
        ValueCheck check = CheckSavedValue(r.info, r.fileRaw);
        if (check.verdict == ValueVerdict::Unusual)
            unusual += "\n" + std::to_string(r.info.address) + " " + check.why;
    }
    if (!unusual.empty() && !AskUser(this, "Restore from file",
                                     "These values are outside their usual range:" + unusual +
                                         "\n\nRestore them all the same?",
                                     "Restore"))
        return say("Not restored (cancelled): nothing sent.");
    // What the controller holds now is kept first: the restore can be undone.
    std::string error;
    // The port comes from portText_ when one was set, otherwise from port_.
    std::string snapshot = SaveSnapshot(portText_ ? portText_() : port_, &error);
    // An empty result means the snapshot failed; then nothing is written to the controller.
    if (snapshot.empty())
        return say("Not restored: the controller's parameters could not be kept first (" + error +
                       ")",
                   true);
    // Disabled so a second click cannot start another restore while this one runs.
    restoreButton_->setEnabled(false);
    snapshot_ = snapshot;
    restore_.start(chosen, store_->isChecked());
    restoring_ = true;
    timer_.start();
    step();
}

void ParameterWindow::restoreDone() {
    timer_.stop();
    restoring_ = false;
    int verified = 0;
    // For each restored register, its row is found by address; the controller column then shows
    // the value read back, and State shows the outcome, green if verified, red otherwise.
    for (const Restore::Line &line : restore_.lines()) {
        verified += line.verified;
        for (int row = 0; row < table_->rowCount(); ++row)
            if (rows_[static_cast<size_t>(row)].info.address == line.reg.info.address) {
                // What the controller holds now, as read back.
                table_->item(row, InController)
                    ->setText(qs(line.reg.info.displayText(line.reg.info.item->value)));
                table_->item(row, State)->setText(qs(line.outcome));
                table_->item(row, State)
                    ->setForeground(line.verified ? QColor(0x1b, 0x6e, 0x1b) : QColor(0xc0, 0, 0));
            }
    }
    // For example "Restored 4 of 5 registers (the values before are kept in <snapshot>)", followed
    // by the store's outcome if there is one; shown as a failure unless every register was
    // verified.
    std::string summary = "Restored " + std::to_string(verified) + " of " +
                          std::to_string(restore_.lines().size()) +
                          " registers (the values before are kept in " + snapshot_ + ")";
    if (!restore_.storeOutcome().empty())
        summary += "; " + restore_.storeOutcome();
    say(summary, !restore_.allVerified());
    // Outcome texts can be longer than "differs" or "equal", so the State column is fitted again.
    table_->resizeColumnToContents(State);
}
