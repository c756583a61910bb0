/*
 * Shows the link journal as a table that grows on a timer. update() takes the entries after seen_,
 * turns them into TrafficRows and hands them to TrafficModel, which converts their texts once and
 * keeps at most ROWS_KEPT. A StandingReadFilter proxy between model and view can hide rows marked
 * standingRead, and saving reads through that proxy. The counter line shows the journal's counters
 * measured from since_, the snapshot taken at the last Clear.
 */
#include "tools/desktop/traffic_monitor_window.h"

#include "tools/common/safe_files.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/laid_out_text_delegate.h"
#include "tools/link/traffic_text.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <deque>

namespace {

constexpr int TICK_MS = 500;         // new rows twice a second: a list scrolling faster is not read
constexpr int COUNTER_TICKS = 2;     // the counters once a second: figures, not motion
constexpr size_t ROWS_KEPT = 20'000; // about a quarter of an hour of fast live data

// The order of the model's columns, the header titles and the widths set in the constructor;
// COLUMNS is their count and sizes Shown::texts.
enum Column { TIME, DIRECTION, MEANING, BYTES, COLUMNS };

} // namespace

// A flat table of the rows taken so far, each TrafficRow kept beside its four cell texts already
// made into QStrings.
class TrafficModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : COLUMNS;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const char *titles[] = {"time", "", "meaning", "bytes"};
        return titles[section];
    }
    // The tooltip repeats the cell's text, so a clipped cell can be read whole. Problem rows are
    // red in every column; only the bytes column is fixed-width, so bytes line up from row to row.
    QVariant data(const QModelIndex &index, int role) const override {
        const Shown &row = rows_.at(static_cast<size_t>(index.row()));
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return row.texts[index.column()];
        if (role == Qt::ForegroundRole && row.row.problem)
            return QColor(0xb0, 0x00, 0x00);
        if (role == Qt::FontRole && index.column() == BYTES)
            return fixedFont_;
        return {};
    }

    // Inserts, then trims from the front, each inside its own begin/end pair so the proxy and the
    // view stay in step. Example: 19,990 rows and 30 more make 20,020, then rows 0 to 19 go,
    // leaving 20,000. An empty batch returns before beginInsertRows, which would otherwise get a
    // last row below its first.
    void append(const std::vector<TrafficRow> &more) {
        if (more.empty())
            return;
        int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        // Written out once: a repaint then only hands over the texts.
        for (const TrafficRow &row : more)
            rows_.push_back(
                {row,
                 {QString::fromStdString(ClockTimeOf(row.timeMs)),
                  QString::fromStdString(row.direction), QString::fromStdString(row.meaning),
                  QString::fromStdString(row.bytes)}});
        endInsertRows();
        if (rows_.size() > ROWS_KEPT) {
            int extra = static_cast<int>(rows_.size() - ROWS_KEPT);
            beginRemoveRows({}, 0, extra - 1);
            rows_.erase(rows_.begin(), rows_.begin() + extra);
            endRemoveRows();
        }
    }
    void clear() {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    const TrafficRow &row(int i) const { return rows_.at(static_cast<size_t>(i)).row; }

  private:
    struct Shown {
        TrafficRow row;
        QString texts[COLUMNS];
    };
    std::deque<Shown> rows_;
    QFont fixedFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
};

namespace {

class StandingReadFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // invalidateFilter makes the proxy test every row again, so ticking the box acts on the rows
    // already shown, not only on later ones.
    void hide(bool on) {
        hide_ = on;
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override {
        return !hide_ || !static_cast<TrafficModel *>(sourceModel())->row(row).standingRead;
    }

  private:
    bool hide_ = false;
};

} // namespace

TrafficMonitorWindow::TrafficMonitorWindow(QWidget *parent)
    : ToolWindow(parent, "TRAFFIC_MONITOR", "Traffic monitor", Qt::Window) {

    counters_ = new QLabel;
    counters_->setObjectName("TRAFFIC_COUNTERS");
    counters_->setWordWrap(true);
    counters_->setTextFormat(Qt::RichText);

    auto *controls = new QHBoxLayout;
    pause_ = new QPushButton("Pause");
    pause_->setObjectName("TRAFFIC_PAUSE");
    pause_->setCheckable(true);
    auto *clearButton = new QPushButton("Clear");
    clearButton->setObjectName("TRAFFIC_CLEAR");
    hideLive_ = new QCheckBox("Hide the standing live read");
    hideLive_->setObjectName("TRAFFIC_HIDE_LIVE");
    hideLive_->setToolTip("Hides the live-data requests and their accepted replies; their "
                          "failures stay shown");
    auto *save = new QPushButton("Save as text…");
    save->setObjectName("TRAFFIC_SAVE");
    note_ = new QLabel;
    note_->setObjectName("TRAFFIC_NOTE");
    controls->addWidget(pause_);
    controls->addWidget(clearButton);
    controls->addWidget(hideLive_);
    controls->addWidget(save);
    controls->addWidget(note_, 1);

    model_ = new TrafficModel(this);
    auto *filter = new StandingReadFilter(this);
    filter->setSourceModel(model_);
    filter_ = filter;
    table_ = new QTableView;
    table_->setObjectName("TRAFFIC_TABLE");
    table_->setModel(filter_);
    table_->verticalHeader()->hide();
    // Each row has one fixed height and is never measured, so appending thousands of rows costs no
    // per-row layout.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->setItemDelegate(new LaidOutTextDelegate(table_));
    // Widths from the font, not measured over the rows each time rows come.
    QHeaderView *header = table_->horizontalHeader();
    QFontMetrics metrics = table_->fontMetrics();
    // The time column fits a sample time and the direction column an arrow, each with 16 pixels to
    // spare; the last column takes what is left.
    header->resizeSection(TIME, metrics.horizontalAdvance("00:00:00.000") + 16);
    header->resizeSection(DIRECTION, metrics.horizontalAdvance("→") + 16);
    header->resizeSection(MEANING, 300);
    header->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(counters_);
    layout->addLayout(controls);
    layout->addWidget(table_, 1);

    connect(pause_, &QPushButton::toggled, this,
            [this](bool on) { pause_->setText(on ? "Resume" : "Pause"); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clear(); });
    connect(hideLive_, &QCheckBox::toggled, this, [filter](bool on) { filter->hide(on); });
    connect(save, &QPushButton::clicked, this, [this] { saveAsText(); });
    // Ticks of a hidden window are skipped without counting, so while it is hidden nothing is
    // read, and what passed then shows up later as a gap row.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            update(++ticks_ % COUNTER_TICKS == 0);
    });
    timer_.start(TICK_MS);
    showCounters();
    sizeWithinScreen(QSize(900, 560));
}

// Counters come before the pause check, so pausing freezes only the rows. seen_ stays put while
// paused, and resuming continues from it.
void TrafficMonitorWindow::update(bool counters) {
    if (counters)
        showCounters();
    if (pause_->isChecked())
        return;
    std::vector<JournalEntry> entries = JournalSince(seen_);
    if (entries.empty())
        return;
    std::vector<TrafficRow> rows;
    rows.reserve(entries.size() + 1);
    // A gap row is made only after a first read (seen_ > 0). Example: seen_ 100 and a first new
    // entry of 150 give a gap row with seq 101, timed like entry 150, saying 49 entries are not
    // shown.
    if (seen_ > 0 && entries.front().seq > seen_ + 1) {
        TrafficRow gap;
        gap.seq = seen_ + 1;
        gap.timeMs = entries.front().timeMs;
        gap.meaning = "… " + std::to_string(entries.front().seq - seen_ - 1) +
                      " entries not shown (they passed while the monitor was paused or closed; "
                      "the journal keeps the last 4096)";
        rows.push_back(gap);
    }
    for (const JournalEntry &e : entries)
        rows.push_back(TrafficRowOf(e));
    seen_ = entries.back().seq;
    QScrollBar *bar = table_->verticalScrollBar();
    // Read before the rows go in, because once the maximum grows a view that sat at the bottom
    // would no longer count as following.
    bool following = bar->value() >= bar->maximum() - 2; // the newest rows are in view
    model_->append(rows);
    if (following)
        table_->scrollToBottom();
}

// Any counter other than requests, accepted replies and the reading rate is a failure count, shown
// red when it is not "0".
void TrafficMonitorWindow::showCounters() {
    QStringList parts;
    for (const auto &[name, value] : CounterFigures(JournalCountersNow(), since_)) {
        bool failure = name != "requests" && name != "replies accepted" && name != "readings/s" &&
                       value != "0";
        QString figure = "<b>" + QString::fromStdString(value) + "</b>";
        if (failure)
            figure = "<span style='color:#b00000'>" + figure + "</span>";
        // A name and its figure never part at the end of a line.
        parts << QString::fromStdString(name).toHtmlEscaped().replace(' ', "&nbsp;") + "&nbsp;" +
                     figure;
    }
    QString text = parts.join(" &nbsp;·&nbsp; ");
    // Skipped when nothing changed, because setText makes the word-wrapping label lay itself out
    // again.
    if (text != counters_->text()) // laid out again only when a figure moved
        counters_->setText(text);
}

// seen_ is kept, so the cleared entries are not read back on the next tick; the counters restart
// from now.
void TrafficMonitorWindow::clear() {
    model_->clear();
    since_ = JournalCountersNow();
    showCounters();
}

QStringList TrafficMonitorWindow::shownLines() const {
    QStringList lines;
    for (int i = 0; i < filter_->rowCount(); ++i) {
        int source = filter_->mapToSource(filter_->index(i, 0)).row();
        lines << QString::fromStdString(TrafficLine(model_->row(source)));
    }
    return lines;
}

// The saved text is a heading with the time, the counters since the last Clear, a blank line and
// the shown rows. An empty path means the chooser was cancelled; the outcome goes into the note
// beside the buttons.
void TrafficMonitorWindow::saveAsText() {
    std::string path = ChooseFile(FilePurpose::TrafficText, this);
    if (path.empty())
        return;
    QStringList figures;
    for (const auto &[name, value] : CounterFigures(JournalCountersNow(), since_))
        figures << QString::fromStdString(name + " " + value);
    QString text = "qentool traffic, saved " + QDateTime::currentDateTime().toString(Qt::ISODate) +
                   "\n" + figures.join(", ") + "\n\n" + shownLines().join("\n") + "\n";
    std::string error;
    bool saved = SaveFileAtomically(path, text.toUtf8(), &error);
    note_->setText(QString::fromStdString(saved ? "Saved " + path : "Not saved: " + error));
}
