#include "tools/desktop/plot_charts.h"

#include "tools/common/wall_clock.h"
#include "tools/desktop/plot_source.h"
#include "tools/desktop/plot_value_list.h"
#include "tools/live/plot_ticks.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CHART_MARGIN = 4;
constexpr int CHART_HEIGHT = 56; // at least: all six and their times fit at scale 2

// Live-table records on each chart (records 1-11 of the live data).
constexpr int BATTERY_VOLTAGE = 1;
constexpr int WEAKEN_CURRENT_CMD = 2, WEAKEN_CURRENT_FBK = 3, TORQUE_CMD = 4, EBRAKE_TORQUE = 5;
constexpr int CONTROLLER_TEMPERATURE = 6, MOTOR_TEMPERATURE = 7;
constexpr int EBS_THROTTLE_VOLTAGE = 8, MOTOR_SPEED = 9, HALL_STATUS = 10, THROTTLE_VOLTAGE = 11;

const QColor traceColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                               QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e)};

} // namespace

PlotCharts::PlotCharts(QWidget *window, PlotValueList *list)
    : QObject(window), window_(window), list_(list), live_(LiveCatalogue()) {
    stack_ = new QWidget;
    stack_->setObjectName("PLOT_CHARTS");
    auto *stack = new QVBoxLayout(stack_);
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
        stack->addWidget(plot.view, 4);
}

void PlotCharts::addPlot(const QString &title, const QString &unit, const std::vector<int> &records,
                         bool steps) {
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
    // A little smaller than the window's text: two labels fit a short chart at any scale.
    QFont labels = window_->font();
    labels.setPointSizeF(labels.pointSizeF() * 0.85);
    plot.y->setLabelsFont(labels);
    plot.y->setTitleFont(labels);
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
        list_->addValue(name, records[i], traceColours[i % 4], title);
    }
    added.view = new QChartView(added.chart);
    added.view->setObjectName("PLOT_" + title.toUpper().replace(' ', '_'));
    added.view->setRenderHint(QPainter::Antialiasing);
    added.view->setAccessibleName(title);
    added.view->setMinimumHeight(CHART_HEIGHT);
    added.view->viewport()->setMouseTracking(true);
}

QLineSeries *PlotCharts::addRun(Plot &plot, Trace &trace, const QString &name,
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

// Every chart's plot area starts and ends at the same x, whatever its labels need, so
// one moment stands at one x on all of them: each chart's margins make up the difference
// to the widest needs. (Run when any chart has laid itself out again.)
void PlotCharts::alignPlotAreas() {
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

int PlotCharts::timeLabelRoom() const {
    return QFontMetrics(window_->font()).height() + 8;
}

// The time axis: a grid line at each round clock time across the chart, the times under
// the lowest chart, as many as its width takes. Items are kept and moved, their text set
// only when it changes.
void PlotCharts::drawTimeGrid(Plot &plot, long long fromMs, long long toMs) {
    QRectF area = plot.chart->plotArea();
    QFontMetricsF metrics(window_->font());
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
        label->setFont(window_->font());
        label->setBrush(window_->palette().color(QPalette::WindowText));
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
        QString text = ClockText(tickMs, step < 1);
        if (plot.times[i]->text() != text)
            plot.times[i]->setText(text);
        plot.times[i]->setPos(x - plot.times[i]->boundingRect().width() / 2, area.bottom() + 4);
    }
}

void PlotCharts::fitValueAxis(Plot &plot, double low, double high) {
    // Labels closer than their own height are cut to "…": as many steps as the height
    // has room for, counted again when the chart's height changes.
    double height = plot.chart->plotArea().height();
    bool resized = std::fabs(height - plot.fittedHeight) > 8;
    plot.fittedHeight = height;
    // Each label gets an equal share of the axis' height, less a padding each side; one
    // whose text is taller than its share is cut to "…".
    double labelRoom = QFontMetricsF(plot.y->labelsFont()).height() + 4;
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

void PlotCharts::draw(const PlotHistory &history, long long fromMs, long long toMs,
                      const std::vector<bool> &chosen, QWidget *viewport) {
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
            // More of the height for the chart that also holds the times: its plot area
            // as tall as the others'.
            auto *stack = static_cast<QVBoxLayout *>(stack_->layout());
            stack->setStretch(stack->indexOf(plot.view), labels ? 5 : 4);
            QMargins margins = plot.chart->margins();
            margins.setBottom(labels ? timeLabelRoom() : 0);
            if (margins != plot.chart->margins()) {
                plot.settling = true;
                plot.chart->setMargins(margins);
            }
        }
        plot.x->setRange(static_cast<double>(fromMs - toMs) / 1000.0, 0);
    }
    for (Plot &plot : plots_) {
        // A chart scrolled out of view is brought up to date when it comes back.
        QRect place =
            viewport ? QRect(plot.view->mapTo(viewport, QPoint(0, 0)), plot.view->size()) : QRect();
        if (plot.view->isHidden() || (viewport && !place.intersects(viewport->rect())))
            continue;
        drawTraces(plot, history, fromMs, toMs, chosen);
        drawTimeGrid(plot, fromMs, toMs);
    }
}

// Two points a pixel at most: the lowest and highest reading it covers.
void PlotCharts::drawTraces(Plot &plot, const PlotHistory &history, long long fromMs,
                            long long toMs, const std::vector<bool> &chosen) {
    size_t width = static_cast<size_t>(std::max(200.0, plot.chart->plotArea().width()));
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (Trace &trace : plot.traces) {
        std::vector<std::vector<PlotPoint>> runs;
        if (chosen[trace.record])
            runs = history.runs(trace.record, fromMs, toMs, 2 * width);
        const RegisterInfo &info = live_.at(trace.record);
        while (trace.runs.size() < runs.size())
            addRun(plot, trace, trace.runs.front()->name(), trace.runs.front()->pen().color());
        for (size_t r = 0; r < trace.runs.size(); ++r) {
            QList<QPointF> points;
            if (r < runs.size()) {
                points.reserve(static_cast<qsizetype>(runs[r].size() * (trace.steps ? 2 : 1)));
                for (const PlotPoint &p : runs[r]) {
                    double x = static_cast<double>(p.timeMs - toMs) / 1000.0;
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
}

void PlotCharts::showCursor(double share) {
    bool there = share >= 0 && share <= 1;
    for (Plot &plot : plots_) {
        QRectF area = plot.chart->plotArea();
        double x = area.left() + share * area.width();
        plot.cursor->setLine(x, area.top(), x, area.bottom());
        plot.cursor->setVisible(there);
    }
}

bool PlotCharts::plotArea(QObject *viewport, double *left, double *width) const {
    for (const Plot &plot : plots_)
        if (plot.view->viewport() == viewport) {
            QRectF area = plot.chart->plotArea();
            *left = area.left();
            *width = area.width();
            return true;
        }
    return false;
}

std::vector<QWidget *> PlotCharts::viewports() const {
    std::vector<QWidget *> all;
    for (const Plot &plot : plots_)
        all.push_back(plot.view->viewport());
    return all;
}

std::vector<int> PlotCharts::records() const {
    std::vector<int> all;
    for (const Plot &plot : plots_)
        for (const Trace &trace : plot.traces)
            all.push_back(trace.record);
    return all;
}

void PlotCharts::showLegends(bool shown) {
    for (Plot &plot : plots_) {
        plot.chart->legend()->setVisible(shown);
        plot.chart->layout()->activate();
    }
}

double PlotCharts::plotWidth() const {
    return plots_.front().chart->plotArea().width();
}
