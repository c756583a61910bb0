#include "tools/live_plots_window.h"

#include "tools/elided_label.h"
#include "tools/plot_value_list.h"

#include <QGraphicsLayout>

#include "platform/qt_view.h"
#include "platform/runtime.h"
#include "registers/live_records.h"
#include "tools/catalogue.h"
#include "tools/file_chooser.h"
#include "tools/link_status.h"
#include "tools/plot_export.h"
#include "tools/plot_ticks.h"
#include "tools/safe_files.h"
#include "tools/wall_clock.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr int TICK_MS = 100; // the fastest the charts are drawn again
constexpr int CHART_MARGIN = 4;
constexpr double PACE_PIXELS = 4;
constexpr int CHART_HEIGHT = 56;     // at least: all six and their times fit at scale 2
constexpr double LABEL_SPACING = 22; // pixels between the value labels, at least

// Live-table records on each chart (records 1-11 of the live data).
constexpr int BATTERY_VOLTAGE = 1;
constexpr int WEAKEN_CURRENT_CMD = 2, WEAKEN_CURRENT_FBK = 3, TORQUE_CMD = 4, EBRAKE_TORQUE = 5;
constexpr int CONTROLLER_TEMPERATURE = 6, MOTOR_TEMPERATURE = 7;
constexpr int EBS_THROTTLE_VOLTAGE = 8, MOTOR_SPEED = 9, HALL_STATUS = 10, THROTTLE_VOLTAGE = 11;

const QColor traceColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                               QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e)};

struct Span {
    const char *text;
    long long ms;
};
const Span spans[] = {{"30 s", 30'000}, {"2 min", 120'000}, {"10 min", 600'000}};

// A reading this close to the cursor's moment is the one read there; farther, a gap.
constexpr long long CURSOR_REACH_MS = 1'000;

const char *const cursorHint =
    "Point at a chart to read every value at that moment · wheel: zoom the time · drag: move "
    "along it · double-click: the chosen window again";

QString clockText(long long monotonicMs, bool tenths) {
    QDateTime at = WallClockOf(monotonicMs);
    QString text = at.toString("HH:mm:ss");
    return tenths ? text + "." + QString::number(at.time().msec() / 100) : text;
}

} // namespace

LivePlotsWindow::LivePlotsWindow(QWidget *parent) : LivePlotsWindow(parent, nullptr) {}

LivePlotsWindow::LivePlotsWindow(QWidget *parent, const Recording &recording)
    : LivePlotsWindow(parent, &recording) {}

namespace {

long long lengthOf(const Recording *recording) {
    if (!recording || recording->readings.empty())
        return PlotTimeView::LONGEST_MS;
    return recording->readings.back().timeMs - recording->readings.front().timeMs;
}

} // namespace

LivePlotsWindow::LivePlotsWindow(QWidget *parent, const Recording *recording)
    : ToolWindow(parent, recording ? "RECORDING_PLOTS" : "LIVE_PLOTS",
                 recording ? "Recording" : "Live plots", Qt::Window),
      history_(recording ? std::numeric_limits<long long>::max() / 4 : 11 * 60 * 1000),
      view_(spans[0].ms, recording ? std::max(lengthOf(recording) + 1000, PlotTimeView::LONGEST_MS)
                                   : PlotTimeView::LONGEST_MS),
      replay_(recording != nullptr) {
    live_ = LiveCatalogue();
    if (recording) {
        // On the journal's clock, so the times read as they were recorded.
        for (size_t i = 0; i < recording->readings.size(); ++i) {
            LiveReading reading = recording->readings[i];
            reading.timeMs = MonotonicOfWallClock(reading.timeMs);
            history_.add(reading, recording->afterGap[i]);
        }
        recordingStartMs_ = history_.oldestMs();
        recordingEndMs_ = history_.newestMs();
        QString file = QString::fromStdString(recording->path).section('/', -1);
        setWindowTitle("Recording — " + file);
        recordingNote_ =
            QString("%1 readings, %2 to %3 (%4)")
                .arg(recording->readings.size())
                .arg(clockText(recordingStartMs_, false), clockText(recordingEndMs_, false),
                     QString::fromStdString(DurationText(recordingEndMs_ - recordingStartMs_)));
    }

    auto *controls = new QHBoxLayout;
    auto *spanLabel = new QLabel("&Window:");
    controls->addWidget(spanLabel);
    span_ = new QComboBox;
    spanLabel->setBuddy(span_);
    span_->setObjectName("PLOT_SPAN");
    span_->setAccessibleName("Time window");
    for (const Span &s : spans)
        span_->addItem(s.text);
    if (replay_)
        span_->addItem("whole recording");
    controls->addWidget(span_);
    pause_ = new QPushButton("&Pause");
    pause_->setObjectName("PLOT_PAUSE");
    pause_->setCheckable(true);
    pause_->setVisible(!replay_); // a recording does not move
    controls->addWidget(pause_);
    auto *save = new QPushButton("Save as P&NG…");
    save->setObjectName("PLOT_SAVE");
    controls->addWidget(save);
    auto *exportCsv = new QPushButton("E&xport CSV…");
    exportCsv->setObjectName("PLOT_EXPORT");
    exportCsv->setToolTip("Every reading of the values plotted, over the time shown");
    controls->addWidget(exportCsv);
    note_ = new QLabel;
    note_->setObjectName("PLOT_NOTE");
    note_->setWordWrap(true); // a long note takes a second line, never the screen's width
    controls->addWidget(note_, 1);

    // One line, whatever the width: the values at the cursor stand in the list beside
    // their names; this line has the time and the fault words (its accessible name has all).
    readout_ = new ElidedLabel(this, "PLOT_CURSOR", 120);
    readout_->setWholeText(cursorHint);

    choice_ = new PlotValueList;

    charts_ = new QWidget;
    charts_->setObjectName("PLOT_CHARTS");
    auto *stack = new QVBoxLayout(charts_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    addPlot("Battery voltage", "V", {BATTERY_VOLTAGE}, false);
    addPlot("Currents", "A", {WEAKEN_CURRENT_CMD, WEAKEN_CURRENT_FBK, TORQUE_CMD, EBRAKE_TORQUE},
            false);
    addPlot("Temperatures", "℃", {CONTROLLER_TEMPERATURE, MOTOR_TEMPERATURE}, false);
    addPlot("Throttle voltages", "V", {THROTTLE_VOLTAGE, EBS_THROTTLE_VOLTAGE}, false);
    addPlot("Motor speed", "RPM", {MOTOR_SPEED}, false);
    addPlot("Hall status", "CBA", {HALL_STATUS}, true);
    for (Plot &plot : plots_)
        stack->addWidget(plot.view, 1);
    scroll_ = new QScrollArea;
    scroll_->setWidget(charts_);
    scroll_->setWidgetResizable(true);

    auto *body = new QHBoxLayout;
    body->addWidget(choice_);
    body->addWidget(scroll_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(readout_);
    layout->addLayout(body, 1);
    if (replay_) {
        slider_ = new QSlider(Qt::Horizontal);
        slider_->setObjectName("PLOT_SLIDER");
        slider_->setAccessibleName("Place in the recording");
        slider_->setToolTip("Where the view ends in the recording");
        slider_->setRange(0, static_cast<int>((recordingEndMs_ - recordingStartMs_) / 100));
        slider_->setValue(slider_->maximum());
        layout->addWidget(slider_);
        connect(slider_, &QSlider::valueChanged, this, [this](int tenths) { slid(tenths); });
        span_->setCurrentIndex(span_->count() - 1); // the whole recording first
        view_.setSpan(spanOfChoice());
        note_->setText(recordingNote_);
    }

    connect(span_, &QComboBox::currentIndexChanged, this, [this] { spanChosen(); });
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { togglePause(on); });
    connect(save, &QPushButton::clicked, this, [this] { saveAsPng(); });
    connect(exportCsv, &QPushButton::clicked, this, [this] { this->exportCsv(); });
    connect(choice_, &QListWidget::itemChanged, this, [this] { redraw(); });
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(TICK_MS);
    sizeWithinScreen(QSize(980, 760));
}

void LivePlotsWindow::addPlot(const QString &title, const QString &unit,
                              const std::vector<int> &records, bool steps) {
    Plot plot;
    plot.chart = new QChart;
    // The legend names what is drawn, the value axis its unit: a title would only take
    // room from the values.
    plot.chart->setBackgroundRoundness(0);
    plot.chart->setAnimationOptions(QChart::NoAnimation); // no motion of its own: no flicker
    // The legend beside the chart: the height goes to the values, so all six charts and
    // their time axis fit a window without scrolling.
    plot.chart->legend()->setAlignment(Qt::AlignRight);
    // On screen the list of values is the legend (with each colour): a chart keeps its
    // whole height at any scale. The saved picture shows the legends.
    plot.chart->legend()->hide();
    plot.chart->setMargins(QMargins(CHART_MARGIN, 0, CHART_MARGIN, 0));
    size_t index = plots_.size();
    connect(plot.chart, &QChart::plotAreaChanged, this, [this, index] {
        plots_[index].settling = false;
        alignPlotAreas();
    });
    // Seconds before the view's right edge. The axis itself stays hidden and its range
    // still while the view follows now: the clock times and their grid lines are drawn
    // by drawTimeGrid, which costs no text layout when only their places move.
    plot.x = new QValueAxis;
    plot.x->setVisible(false);
    plot.y = new QValueAxis;
    plot.y->setTitleText(unit);
    plot.chart->addAxis(plot.x, Qt::AlignBottom);
    plot.chart->addAxis(plot.y, Qt::AlignLeft);
    if (steps) { // hall positions 0 to 7, labelled every second one
        plot.fixedRange = true;
        plot.y->setRange(0, 8);
        plot.y->setTickType(QValueAxis::TicksDynamic);
        plot.y->setTickAnchor(0);
        plot.y->setTickInterval(2);
        plot.y->setLabelFormat("%d");
    }
    plot.cursor = new QGraphicsLineItem(plot.chart);
    plot.cursor->setPen(QPen(QColor(0x55, 0x55, 0x55), 1, Qt::DashLine));
    plot.cursor->setZValue(100);
    plot.cursor->hide();
    plots_.push_back(plot);
    Plot &added = plots_.back();
    for (size_t i = 0; i < records.size(); ++i) {
        Trace trace;
        trace.record = records[i];
        trace.steps = steps;
        QString name = QString::fromStdString(live_.at(records[i]).label);
        added.traces.push_back(trace);
        addRun(added, added.traces.back(), name, traceColours[i % 4]);
        choice_->addValue(name, records[i], traceColours[i % 4], title);
    }
    added.view = new QChartView(added.chart);
    added.view->setObjectName("PLOT_" + title.toUpper().replace(' ', '_'));
    added.view->setRenderHint(QPainter::Antialiasing);
    added.view->setAccessibleName(title);
    added.view->setMinimumHeight(CHART_HEIGHT);
    added.view->viewport()->setMouseTracking(true);
    added.view->viewport()->installEventFilter(this);
}

QLineSeries *LivePlotsWindow::addRun(Plot &plot, Trace &trace, const QString &name,
                                     const QColor &color) {
    auto *series = new QLineSeries;
    series->setName(name);
    QPen pen(trace.runs.empty() ? color : trace.runs.front()->pen().color());
    pen.setWidthF(1.6);
    series->setPen(pen);
    plot.chart->addSeries(series);
    series->attachAxis(plot.x);
    series->attachAxis(plot.y);
    // A trace broken by gaps is several series; the legend names it once.
    if (!trace.runs.empty())
        for (QLegendMarker *marker : plot.chart->legend()->markers(series))
            marker->setVisible(false);
    trace.runs.push_back(series);
    return series;
}

LivePlotsWindow *LivePlotsWindow::OpenRecording(const std::string &path, QWidget *parent,
                                                std::string *error) {
    Recording recording;
    if (!ReadRecording(path, &recording, error))
        return nullptr;
    auto *window = new LivePlotsWindow(parent, recording);
    window->setAttribute(Qt::WA_DeleteOnClose); // one window a recording, gone once closed
    BringUpWindow(window);
    window->redraw();
    return window;
}

long long LivePlotsWindow::nowMs() const {
    return replay_ ? recordingEndMs_ : MonotonicClockMs();
}

long long LivePlotsWindow::spanOfChoice() const {
    int index = std::max(0, span_->currentIndex());
    if (index < static_cast<int>(std::size(spans)))
        return spans[index].ms;
    return std::max(recordingEndMs_ - recordingStartMs_, PlotTimeView::SHORTEST_MS);
}

// The slider moved: the view ends that far into the recording.
void LivePlotsWindow::slid(int tenths) {
    long long end = recordingStartMs_ + tenths * 100LL;
    long long now = nowMs();
    view_.pan(end - view_.endMs(now), now);
    redraw();
}

void LivePlotsWindow::showRecordingPlace() {
    if (!slider_)
        return;
    QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>((view_.endMs(nowMs()) - recordingStartMs_) / 100));
}

// Every chart's plot area starts and ends at the same x, whatever its labels need, so
// one moment stands at one x on all of them: each chart's margins make up the difference
// to the widest needs. (Run when any chart has laid itself out again.)
void LivePlotsWindow::alignPlotAreas() {
    // Only plot areas laid out with the margins they have now tell what their labels need.
    for (const Plot &plot : plots_)
        if (plot.settling && !plot.view->isHidden())
            return;
    double left = 0, right = 0;
    auto natural = [](const Plot &plot, double *l, double *r) {
        QRectF area = plot.chart->plotArea();
        QMargins margins = plot.chart->margins();
        *l = area.left() - (margins.left() - CHART_MARGIN);
        *r = plot.chart->size().width() - area.right() - (margins.right() - CHART_MARGIN);
    };
    for (const Plot &plot : plots_) {
        if (plot.view->isHidden())
            continue;
        double l, r;
        natural(plot, &l, &r);
        left = std::max(left, l);
        right = std::max(right, r);
    }
    for (Plot &plot : plots_) {
        if (plot.view->isHidden())
            continue;
        double l, r;
        natural(plot, &l, &r);
        QMargins wanted(CHART_MARGIN + static_cast<int>(std::lround(left - l)), 0,
                        CHART_MARGIN + static_cast<int>(std::lround(right - r)),
                        plot.timeLabels ? timeLabelRoom() : 0);
        if (plot.chart->margins() != wanted) {
            plot.settling = true;
            plot.chart->setMargins(wanted);
        }
    }
}

int LivePlotsWindow::timeLabelRoom() const {
    return QFontMetrics(font()).height() + 8;
}

// The time axis: a grid line at each round clock time across the chart, the times under
// the lowest chart, as many as its width takes. Items are kept and moved, their text set
// only when it changes.
void LivePlotsWindow::drawTimeGrid(Plot &plot, long long fromMs, long long toMs) {
    QRectF area = plot.chart->plotArea();
    QFontMetricsF metrics(font());
    int most = std::max(
        2, static_cast<int>(area.width() / (metrics.horizontalAdvance("00:00:00.0") + 28)));
    double step = NiceTimeStep(static_cast<double>(toMs - fromMs) / 1000.0, most);
    // Round on the clock, not on the monotonic clock the readings carry.
    long long wallFromMs = WallClockOf(fromMs).toMSecsSinceEpoch();
    long long wallOffsetMs = wallFromMs - fromMs;
    std::vector<double> ticks =
        TicksBetween(static_cast<double>(wallFromMs) / 1000.0,
                     static_cast<double>(toMs + wallOffsetMs) / 1000.0, step);
    QPen gridPen = plot.y->gridLinePen();
    while (plot.grid.size() < ticks.size()) {
        plot.grid.push_back(new QGraphicsLineItem(plot.chart));
        plot.grid.back()->setZValue(2); // with the value axis' grid, under the traces
        auto *label = new QGraphicsSimpleTextItem(plot.chart);
        label->setFont(font());
        label->setBrush(palette().color(QPalette::WindowText));
        plot.times.push_back(label);
    }
    double span = static_cast<double>(toMs - fromMs);
    for (size_t i = 0; i < plot.grid.size(); ++i) {
        bool used = i < ticks.size();
        plot.grid[i]->setVisible(used);
        plot.times[i]->setVisible(used && plot.timeLabels);
        if (!used)
            continue;
        long long tickMs = std::llround(ticks[i] * 1000) - wallOffsetMs;
        double x = area.left() + static_cast<double>(tickMs - fromMs) / span * area.width();
        plot.grid[i]->setPen(gridPen);
        plot.grid[i]->setLine(x, area.top(), x, area.bottom());
        if (!plot.timeLabels)
            continue;
        QString text = clockText(tickMs, step < 1);
        if (plot.times[i]->text() != text)
            plot.times[i]->setText(text);
        plot.times[i]->setPos(x - plot.times[i]->boundingRect().width() / 2, area.bottom() + 4);
    }
}

std::vector<bool> LivePlotsWindow::chosenRecords() const {
    std::vector<bool> chosen(DATAITEM_OR_NUM, false);
    for (int i = 0; i < choice_->count(); ++i)
        chosen[PlotValueList::recordOf(choice_->item(i))] =
            choice_->item(i)->checkState() == Qt::Checked;
    return chosen;
}

void LivePlotsWindow::tick() {
    if (replay_)
        return; // a recording changes only when the user moves along it
    history_.update();
    if (!isVisible() || !view_.following())
        return; // a held view changes only when the user moves it
    // Drawn again once the picture has moved about four pixels (or a second has passed):
    // a wider window, or a narrower chart, is drawn less often.
    double width = std::max(100.0, plots_.front().chart->plotArea().width());
    long long pace = std::clamp(static_cast<long long>(view_.spanMs() * PACE_PIXELS / width),
                                static_cast<long long>(TICK_MS), 1000LL);
    long long now = MonotonicClockMs();
    if (now - lastDrawMs_ >= pace - TICK_MS / 2)
        redraw(Charts::InView);
}

void LivePlotsWindow::fitValueAxis(Plot &plot, double low, double high) {
    // Labels closer than their own height are cut to "…": as many steps as the height
    // has room for, counted again when the chart's height changes.
    double height = plot.chart->plotArea().height();
    bool resized = std::fabs(height - plot.fittedHeight) > 8;
    plot.fittedHeight = height;
    double labelRoom = std::max<double>(LABEL_SPACING, plot.y->labelsFont().pointSizeF() * 2.2);
    int labels = static_cast<int>(height / labelRoom);
    if (plot.fixedRange) { // hall positions 0 to 8: every second one, every fourth, or ends
        plot.y->setTickInterval(labels >= 5 ? 2 : 4);
        plot.y->setTickType(labels >= 3 ? QValueAxis::TicksDynamic : QValueAxis::TicksFixed);
        plot.y->setTickCount(2);
        return;
    }
    // A value that barely moves is drawn flat, not its last digit's noise blown up.
    double least = std::max(1.0, 0.05 * std::max(std::fabs(low), std::fabs(high)));
    if (high - low < least) {
        double middle = (low + high) / 2;
        low = middle - least / 2;
        high = middle + least / 2;
    }
    double shown = plot.y->max() - plot.y->min();
    bool outside = !plot.ranged || low < plot.y->min() || high > plot.y->max();
    bool lost = high - low < 0.3 * shown; // the values now fill too little of the axis
    if (!outside && !lost && !resized)
        return;
    double pad = (high - low) * 0.1;
    // Round steps, as many as the chart's height has room for: each label gets its share
    // of the height, and one given less than its text's height is cut to "…".
    int room = std::clamp(labels - 1, 2, 8);
    double step = 0, bottom = 0, top = 0;
    // Rounded out to whole steps the range may take a step or two more: fewer, then.
    for (int most = room; most >= 1; --most) {
        step = NiceStep(high - low + 2 * pad, most);
        bottom = std::floor((low - pad) / step) * step;
        top = std::ceil((high + pad) / step) * step;
        if (std::lround((top - bottom) / step) <= room)
            break;
    }
    plot.y->setRange(bottom, top);
    if (labels < 3) { // a short chart: its two ends labelled, nothing between
        plot.y->setTickType(QValueAxis::TicksFixed);
        plot.y->setTickCount(2);
    } else {
        plot.y->setTickType(QValueAxis::TicksDynamic);
        plot.y->setTickAnchor(0);
        plot.y->setTickInterval(step);
    }
    plot.y->setLabelFormat(QString("%.%1f").arg(DecimalsFor(step)));
    plot.ranged = true;
}

void LivePlotsWindow::redraw(Charts which) {
    long long now = nowMs();
    long long from = view_.startMs(now), to = view_.endMs(now);
    lastDrawMs_ = MonotonicClockMs();
    drawnReadings_ = history_.taken();
    std::vector<bool> chosen = chosenRecords();

    // A chart with nothing chosen is put away; the lowest one shown carries the times.
    Plot *lowest = nullptr;
    for (Plot &plot : plots_) {
        bool shown = std::any_of(plot.traces.begin(), plot.traces.end(),
                                 [&](const Trace &t) { return chosen[t.record]; });
        plot.view->setVisible(shown);
        if (shown)
            lowest = &plot;
    }
    for (Plot &plot : plots_) {
        bool labels = &plot == lowest;
        if (plot.timeLabels != labels) {
            plot.timeLabels = labels;
            plot.view->setMinimumHeight(CHART_HEIGHT + (labels ? timeLabelRoom() : 0));
            QMargins margins = plot.chart->margins();
            margins.setBottom(labels ? timeLabelRoom() : 0);
            if (margins != plot.chart->margins()) {
                plot.settling = true;
                plot.chart->setMargins(margins);
            }
        }
        plot.x->setRange(static_cast<double>(from - to) / 1000.0, 0);
    }

    for (Plot &plot : plots_) {
        // A chart scrolled out of view is brought up to date when it comes back.
        QWidget *viewport = scroll_->viewport();
        QRect place(plot.view->mapTo(viewport, QPoint(0, 0)), plot.view->size());
        if (plot.view->isHidden() ||
            (which == Charts::InView && !place.intersects(viewport->rect())))
            continue;
        // Two points a pixel at most: the lowest and highest reading it covers.
        size_t width = static_cast<size_t>(std::max(200.0, plot.chart->plotArea().width()));
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (Trace &trace : plot.traces) {
            std::vector<std::vector<PlotPoint>> runs;
            if (chosen[trace.record])
                runs = history_.runs(trace.record, from, to, 2 * width);
            const RegisterInfo &info = live_.at(trace.record);
            while (trace.runs.size() < runs.size())
                addRun(plot, trace, trace.runs.front()->name(), trace.runs.front()->pen().color());
            for (size_t r = 0; r < trace.runs.size(); ++r) {
                QList<QPointF> points;
                if (r < runs.size()) {
                    points.reserve(static_cast<qsizetype>(runs[r].size() * (trace.steps ? 2 : 1)));
                    for (const PlotPoint &p : runs[r]) {
                        double x = static_cast<double>(p.timeMs - to) / 1000.0;
                        double y = info.display(p.word);
                        if (trace.steps && !points.isEmpty())
                            points.append(QPointF(x, points.back().y()));
                        points.append(QPointF(x, y));
                        low = std::min(low, y);
                        high = std::max(high, y);
                    }
                }
                if (points != trace.runs[r]->points())
                    trace.runs[r]->replace(points);
                trace.runs[r]->setVisible(chosen[trace.record]);
            }
        }
        if (low <= high)
            fitValueAxis(plot, low, high);
        drawTimeGrid(plot, from, to);
    }
    showCursor();
    showRecordingPlace();
    if (replay_)
        note_->setText(recordingNote_);
    else if (pausedAtMs_ >= 0)
        note_->setText("Paused at " + clockText(pausedAtMs_, false) + " — readings are still kept");
    else
        note_->setText(history_.newestMs() >= from ? QString()
                                                   : "No live readings in this window yet");
}

LivePlotsWindow::Plot *LivePlotsWindow::plotOf(QObject *viewport) {
    for (Plot &plot : plots_)
        if (plot.view->viewport() == viewport)
            return &plot;
    return nullptr;
}

long long LivePlotsWindow::timeAtPixel(const Plot &plot, double x) const {
    QRectF area = plot.chart->plotArea();
    long long now = nowMs();
    double share = area.width() > 0 ? (x - area.left()) / area.width() : 1.0;
    return view_.startMs(now) + std::llround(share * static_cast<double>(view_.spanMs()));
}

// The cursor: a line at the mouse's moment across every chart, and the time and each
// value plotted at that moment (the reading nearest to it) above them.
void LivePlotsWindow::showCursor() {
    bool there = cursorShare_ >= 0 && cursorShare_ <= 1;
    for (Plot &plot : plots_) {
        QRectF area = plot.chart->plotArea();
        double x = area.left() + cursorShare_ * area.width();
        plot.cursor->setLine(x, area.top(), x, area.bottom());
        plot.cursor->setVisible(there);
    }
    if (!there) {
        readout_->setWholeText(cursorHint);
        choice_->clearCursorValues();
        return;
    }
    long long now = nowMs();
    long long at = view_.startMs(now) + std::llround(cursorShare_ * view_.spanMs());
    QStringList values;
    std::vector<bool> chosen = chosenRecords();
    const LiveReading *reading = history_.nearest(at, CURSOR_REACH_MS);
    for (const Plot &plot : plots_)
        for (const Trace &trace : plot.traces) {
            const RegisterInfo &info = live_.at(trace.record);
            QString value =
                reading ? QString::fromStdString(info.displayText(reading->words[trace.record]))
                        : QString();
            choice_->setCursorValue(trace.record, chosen[trace.record] ? value : QString());
            if (chosen[trace.record] && reading)
                values << QString::fromStdString(info.label) + " " + value;
        }
    QString faultLine;
    if (reading) { // and the fault words, which no chart shows
        int faults[FAULT_WORD_COUNT];
        QStringList words;
        for (int i = 0; i < FAULT_WORD_COUNT; ++i) {
            faults[i] = reading->words[LIVE_FAULT_WORD_1 + i];
            words << "0x" + QString("%1").arg(faults[i] & 0xFFFF, 4, 16, QChar('0')).toUpper();
        }
        faultLine =
            "fault words " + words.join(" ") + " — " + QString::fromStdString(FaultSummary(faults));
        values << faultLine;
    }
    QString time = WallClockOf(at).toString("HH:mm:ss.zzz");
    readout_->setWholeText(
        (reading ? time + "   " + faultLine : time + "   no reading at this moment").toStdString());
    readout_->setAccessibleName(reading ? time + "   " + values.join(" · ")
                                        : time + "   no reading at this moment");
}

bool LivePlotsWindow::eventFilter(QObject *watched, QEvent *event) {
    Plot *plot = plotOf(watched);
    if (!plot)
        return ToolWindow::eventFilter(watched, event);
    long long now = nowMs();
    switch (event->type()) {
    case QEvent::Resize:
        QTimer::singleShot(0, this, [this] { redraw(); });
        return false;
    case QEvent::MouseMove: {
        double x = static_cast<QMouseEvent *>(event)->position().x();
        QRectF area = plot->chart->plotArea();
        if (dragFromX_ >= 0 && std::fabs(x - dragFromX_) >= 1 && area.width() > 0) {
            double moved = (x - dragFromX_) / area.width() * static_cast<double>(view_.spanMs());
            view_.pan(dragEndMs_ - std::llround(moved) - view_.endMs(now), now);
            viewMoved();
        }
        cursorShare_ = area.width() > 0 ? (x - area.left()) / area.width() : -1;
        showCursor();
        return false;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        dragFromX_ = static_cast<int>(static_cast<QMouseEvent *>(event)->position().x());
        dragEndMs_ = view_.endMs(now);
        return true;
    case QEvent::MouseButtonRelease:
        dragFromX_ = -1;
        return true;
    case QEvent::MouseButtonDblClick:
        view_.setSpan(spanOfChoice());
        redraw();
        return true;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        int notches = wheel->angleDelta().y();
        if (notches == 0)
            return false;
        view_.zoom(std::pow(0.8, notches / 120.0), timeAtPixel(*plot, wheel->position().x()), now);
        viewMoved();
        return true;
    }
    case QEvent::Leave:
        cursorShare_ = -1;
        showCursor();
        return false;
    default:
        return false;
    }
}

void LivePlotsWindow::spanChosen() {
    view_.setSpan(spanOfChoice());
    redraw();
}

// Zoomed or dragged: a view held in the past says so as Pause does.
void LivePlotsWindow::viewMoved() {
    if (!replay_ && !view_.following() && pausedAtMs_ < 0) {
        pausedAtMs_ = nowMs();
        QSignalBlocker quiet(pause_);
        pause_->setChecked(true);
        pause_->setText("Resume");
    }
    redraw();
}

void LivePlotsWindow::togglePause(bool paused) {
    long long now = nowMs();
    if (paused) {
        view_.hold(now);
        pausedAtMs_ = now;
    } else {
        view_.follow();
        pausedAtMs_ = -1;
    }
    pause_->setText(paused ? "Resume" : "Pause");
    redraw();
}

void LivePlotsWindow::saveAsPng() {
    std::string path = ChooseFile(FilePurpose::Picture, this);
    if (path.empty())
        return;
    redraw(Charts::All); // the picture holds every chart, scrolled into view or not
    showCursor();
    long long now = nowMs();
    long long from = view_.startMs(now), to = view_.endMs(now);
    QDateTime start = WallClockOf(from), end = WallClockOf(to);
    QString title = QString(replay_ ? "qentool recording, " : "qentool live plots, ") +
                    start.toString("yyyy-MM-dd HH:mm:ss") + " to " +
                    end.toString(start.date() == end.date() ? "HH:mm:ss" : "yyyy-MM-dd HH:mm:ss") +
                    " (" + QString::fromStdString(DurationText(to - from)) + ")";
    // The picture names what it shows: the charts' legends, for the grab only.
    auto legends = [this](bool shown) {
        for (Plot &plot : plots_) {
            plot.chart->legend()->setVisible(shown);
            plot.chart->layout()->activate();
        }
    };
    legends(true);
    QPixmap charts = charts_->grab();
    legends(false);
    QFont font = this->font();
    font.setBold(true);
    int strip = QFontMetrics(font).height() * 2;
    qreal ratio = charts.devicePixelRatio();
    QImage picture(charts.width(), charts.height() + static_cast<int>(strip * ratio),
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(font);
        painter.drawText(QRect(10, 0, static_cast<int>(charts.width() / ratio) - 20, strip),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.drawPixmap(0, strip, charts);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    std::string error;
    bool saved = SaveFileAtomically(path, png, &error);
    note_->setText(
        QString::fromStdString(saved ? "Saved " + path : "Could not save the picture: " + error));
}

void LivePlotsWindow::exportCsv() {
    std::vector<bool> chosen = chosenRecords();
    std::vector<RegisterInfo> values;
    for (const Plot &plot : plots_)
        for (const Trace &trace : plot.traces)
            if (chosen[trace.record])
                values.push_back(live_.at(trace.record));
    if (values.empty()) {
        note_->setText("Nothing is plotted: tick a value on the left first");
        return;
    }
    if (!replay_)
        history_.update();
    long long now = nowMs();
    long long from = view_.startMs(now), to = view_.endMs(now);
    size_t rows = history_.readings(from, to).size();
    if (rows == 0) {
        note_->setText("No readings in the time shown: nothing to export");
        return;
    }
    std::string path = ChooseFile(FilePurpose::PlotData, this);
    if (path.empty())
        return;
    std::string text = PlotDataCsv(history_, values, from, to, CsvFormat::Remembered());
    std::string error;
    bool saved = SaveFileAtomically(path, QByteArray::fromStdString(text), &error);
    note_->setText(
        QString::fromStdString(saved ? "Exported " + std::to_string(rows) + " readings of " +
                                           std::to_string(values.size()) + " values to " + path
                                     : "Could not export: " + error));
}
