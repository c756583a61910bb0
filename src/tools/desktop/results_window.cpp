/*
 * Searches the test-results store with the filter fields and fills three tabs: the matching runs,
 * first-pass yield per day and plan, and measurements with a histogram and Cpk. refresh builds a
 * fresh ResultsStore from the location saved in settings and then fills every tab. Choosing a
 * measurement in the list redraws the histogram from measurements_. exportCsv reuses the open
 * store, opening one first if no search has run, and writes the runs the current filter matches.
 */
#include "tools/desktop/results_window.h"

#include "tools/common/catalogue.h"
#include "tools/common/safe_files.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/table_cell.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// At most this many runs are fetched; reaching exactly this many makes the count read with a
// trailing plus.
constexpr int RUNS_SHOWN = 10000;
// Bins per histogram, spread evenly over the value range and its margins.
constexpr int BINS = 20;

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

ResultsWindow::ResultsWindow(QWidget *parent)
    : ToolWindow(parent, "TEST_RESULTS", "Test results", Qt::Window) {
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout();
    // Each filter field gets a label whose shortcut letter focuses the edit; the edit takes the
    // spare width.
    auto field = [&](const char *label, const char *name, const char *hint) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        auto *l = new QLabel(label, this);
        l->setBuddy(edit);
        filters->addWidget(l);
        filters->addWidget(edit, 1);
        return edit;
    };
    serial_ = field("&Serial:", "RESULTS_SERIAL", "part of it");
    plan_ = field("&Plan:", "RESULTS_PLAN", "its name");
    from_ = field("&From:", "RESULTS_FROM", "2026-12-01");
    to_ = field("&To:", "RESULTS_TO", "2026-12-31");
    verdict_ = new QComboBox(this);
    verdict_->setObjectName("RESULTS_VERDICT");
    verdict_->addItems({"any verdict", "PASS", "FAIL", "ABORTED"});
    filters->addWidget(verdict_);
    auto *search = new QPushButton("Searc&h", this);
    filters->addWidget(search);
    where_ = new QLabel(this);
    where_->setWordWrap(true);
    auto *tabs = new QTabWidget(this);
    runs_ = ReadOnlyTable(
        this, "RESULTS_RUNS",
        {"Started (UTC)", "Serial", "Plan", "Version", "Operator", "Station", "Verdict"});
    // Sized from the font, not from the rows: ten thousand of them are not measured.
    runs_->setColumnWidth(0, runs_->fontMetrics().horizontalAdvance("2026-12-31T23:59:59.999Z  "));
    yield_ = ReadOnlyTable(this, "RESULTS_YIELD",
                           {"Day", "Plan", "Units", "First pass", "First-pass yield"});
    auto *measures = new QSplitter(this);
    measurementList_ = new QListWidget(measures);
    measurementList_->setObjectName("RESULTS_MEASUREMENTS");
    histogram_ = new QChart;
    histogram_->legend()->hide();
    auto *view = new QChartView(histogram_, measures);
    view->setObjectName("RESULTS_HISTOGRAM");
    view->setMinimumWidth(320);
    auto *right = new QWidget(measures);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    capability_ = new QLabel(right);
    capability_->setObjectName("RESULTS_CPK");
    rightLayout->addWidget(view, 1);
    rightLayout->addWidget(capability_);
    measures->addWidget(measurementList_);
    measures->addWidget(right);
    measures->setStretchFactor(1, 2);
    tabs->addTab(runs_, "&Runs");
    tabs->addTab(yield_, "&Yield");
    tabs->addTab(measures, "&Measurements");
    auto *buttons = new QHBoxLayout();
    auto *exportButton = new QPushButton("&Export CSV…", this);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    addCloseButton(buttons);
    layout->addLayout(filters);
    layout->addWidget(where_);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    setDefaultButton(search);
    connect(search, &QPushButton::clicked, this, [this] { refresh(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(measurementList_, &QListWidget::currentRowChanged, this,
            [this](int row) { showHistogram(row); });
    sizeWithinScreen(QSize(980, 640));
}

RunFilter ResultsWindow::filter() const {
    RunFilter f;
    f.serial = serial_->text().trimmed().toStdString();
    f.plan = plan_->text().trimmed().toStdString();
    f.fromDay = from_->text().trimmed().toStdString();
    f.toDay = to_->text().trimmed().toStdString();
    // Index 0 is the "any verdict" entry, sent as an empty verdict; the other entries pass their
    // text.
    f.verdict = verdict_->currentIndex() == 0 ? "" : verdict_->currentText().toStdString();
    return f;
}

void ResultsWindow::refresh() {
    std::string url =
        QSettings("qentool", "qentool").value("testplan/results").toString().toStdString();
    ResultsLocation where;
    std::string why;
    // A new store replaces the old one before opening. If the location cannot be parsed or opened,
    // store_ is left empty, so exportCsv will try again, and the reason is shown.
    store_ = std::make_unique<ResultsStore>();
    if (!ParseResultsLocation(url, &where, &why) || !store_->open(where, &why)) {
        where_->setText(qs(why));
        store_.reset();
        return;
    }
    RunFilter f = filter();
    std::vector<RunRow> runs = FindRuns(*store_, f, RUNS_SHOWN, &why);
    // Example: 10000 runs found reads "10000+ runs found", since more may exist; any note the run
    // query left in why follows a dash.
    where_->setText(qs(where.describe() + ": " + std::to_string(runs.size()) +
                       (runs.size() == RUNS_SHOWN ? "+" : "") + " runs found" +
                       (why.empty() ? "" : " — " + why)));
    showRuns(runs);
    showYield(FirstPassYield(*store_, f, &why));
    measurements_ = Measurements(*store_, f, &why);
    showMeasurements();
}

void ResultsWindow::showRuns(const std::vector<RunRow> &runs) {
    // Painting is paused while up to RUNS_SHOWN rows are filled, so the table repaints once at the
    // end.
    runs_->setUpdatesEnabled(false);
    runs_->setRowCount(static_cast<int>(runs.size()));
    for (int i = 0; i < static_cast<int>(runs.size()); ++i) {
        const RunRow &r = runs[static_cast<size_t>(i)];
        int c = 0;
        for (const std::string *text : {&r.started, &r.serial, &r.plan, &r.planVersion,
                                        &r.operatorName, &r.station, &r.verdict})
            runs_->setItem(i, c++, ReadOnlyCell(*text));
    }
    runs_->setUpdatesEnabled(true);
}

void ResultsWindow::showYield(const std::vector<YieldRow> &yield) {
    yield_->setRowCount(static_cast<int>(yield.size()));
    for (int i = 0; i < static_cast<int>(yield.size()); ++i) {
        const YieldRow &y = yield[static_cast<size_t>(i)];
        yield_->setItem(i, 0, ReadOnlyCell(y.day));
        yield_->setItem(i, 1, ReadOnlyCell(y.plan));
        yield_->setItem(i, 2, ReadOnlyCell(std::to_string(y.units)));
        yield_->setItem(i, 3, ReadOnlyCell(std::to_string(y.firstPass)));
        yield_->setItem(i, 4, ReadOnlyCell(QString::number(y.percent(), 'f', 1) + " %"));
    }
}

void ResultsWindow::showMeasurements() {
    measurementList_->clear();
    for (const Measurement &m : measurements_) {
        double cpk = 0;
        // Cpk is added to the entry only when the measurement can compute it.
        std::string capability = m.cpk(&cpk) ? ", Cpk " + ShortNumber(cpk) : "";
        measurementList_->addItem(qs(m.plan + " — " + m.step + " (" +
                                     std::to_string(m.values.size()) + capability + ")"));
    }
    // Selecting row 0 fires currentRowChanged, which draws its histogram; with no measurements the
    // chart is cleared and the note is shown directly.
    if (!measurements_.empty())
        measurementList_->setCurrentRow(0);
    else
        showHistogram(-1);
}

// The values in BINS bins between the lowest and highest of values and limits, drawn as
// steps, the limits as red lines.
void ResultsWindow::showHistogram(int index) {
    // The old series and axes go first, so every redraw starts from an empty chart.
    histogram_->removeAllSeries();
    for (QAbstractAxis *axis : histogram_->axes())
        histogram_->removeAxis(axis);
    if (index < 0 || index >= static_cast<int>(measurements_.size())) {
        capability_->setText("No measurements found.");
        return;
    }
    const Measurement &m = measurements_[static_cast<size_t>(index)];
    auto [lo, hi] = std::minmax_element(m.values.begin(), m.values.end());
    // The x range covers both the values and the limits, so a limit outside all values still
    // appears.
    double left = m.hasLimits ? std::min(*lo, m.low) : *lo;
    double right = m.hasLimits ? std::max(*hi, m.high) : *hi;
    // A five-percent margin is added on each side. When values and limits all coincide the range
    // is zero, so one unit is used instead. Example: values 9.8 to 10.2 with limits 9 and 11 give
    // left 9, right 11 and margin 0.1. The axis then runs 8.9 to 11.1, and each bin is 0.11 wide.
    double margin = right > left ? (right - left) * 0.05 : 1.0;
    left -= margin;
    right += margin;
    double width = (right - left) / BINS;
    std::vector<int> counts(BINS, 0);
    for (double v : m.values)
        ++counts[static_cast<size_t>(
            std::clamp(static_cast<int>((v - left) / width), 0, BINS - 1))];
    auto *bars = new QLineSeries;
    // The outline starts and ends at zero and gives each bin a flat top from its left edge to its
    // right, drawing steps with one line series.
    bars->append(left, 0);
    for (int b = 0; b < BINS; ++b) {
        bars->append(left + b * width, counts[static_cast<size_t>(b)]);
        bars->append(left + (b + 1) * width, counts[static_cast<size_t>(b)]);
    }
    bars->append(right, 0);
    histogram_->addSeries(bars);
    int most = *std::max_element(counts.begin(), counts.end());
    std::vector<QLineSeries *> limits;
    if (m.hasLimits)
        for (double limit : {m.low, m.high}) {
            auto *line = new QLineSeries;
            line->append(limit, 0);
            // Each limit is a vertical line up to one above the tallest bin, the same top as the y
            // axis.
            line->append(limit, most + 1);
            line->setColor(QColor("#c00000"));
            histogram_->addSeries(line);
            limits.push_back(line);
        }
    auto *x = new QValueAxis;
    x->setRange(left, right);
    x->setTitleText(qs(m.unit));
    auto *y = new QValueAxis;
    y->setRange(0, most + 1);
    y->setLabelFormat("%d");
    y->setTitleText("runs");
    histogram_->addAxis(x, Qt::AlignBottom);
    histogram_->addAxis(y, Qt::AlignLeft);
    // Both axes are attached to every series, bars and limits alike, so all share one scale.
    for (QAbstractSeries *s : histogram_->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    histogram_->setTitle(qs(m.plan + " — " + m.step));
    double cpk = 0;
    std::string unit = m.unit.empty() ? "" : " " + m.unit;
    capability_->setText(
        qs(std::to_string(m.values.size()) + " values, mean " + ShortNumber(m.mean()) + unit +
           ", standard deviation " + ShortNumber(m.standardDeviation()) + unit +
           (m.hasLimits ? ", limits " + ShortNumber(m.low) + " to " + ShortNumber(m.high) + unit
                        : "") +
           (m.cpk(&cpk) ? ", Cpk " + ShortNumber(cpk)
                        : ", Cpk not known (fewer than two values or no spread)")));
}

void ResultsWindow::exportCsv() {
    // Without an open store a search runs first; if that still fails, its reason is already in
    // where_ and nothing is exported.
    if (!store_)
        refresh();
    if (!store_)
        return;
    std::string path = ChooseFile(FilePurpose::ResultsCsv, this);
    if (path.empty())
        return;
    std::string why;
    std::string csv = RunsCsv(*store_, filter(), &why);
    // A note left by the CSV query counts as failure too; the file is saved only when the query
    // left none.
    if (!why.empty() || !SaveFileAtomically(path, QByteArray::fromStdString(csv), &why))
        where_->setText(qs("Not exported: " + why));
    else
        where_->setText(qs("Exported to " + path));
}
