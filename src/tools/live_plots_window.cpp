#include "tools/live_plots_window.h"

#include "platform/runtime.h"
#include "tools/catalogue.h"
#include "tools/file_chooser.h"
#include "tools/traffic_text.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TICK_MS = 100;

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
    int ticks;    // labelled seconds on the time axis
    int redrawMs; // a longer window moves slower on screen
};
const Span spans[] = {
    {"30 s", 30'000, 7, 100}, {"2 min", 120'000, 9, 250}, {"10 min", 600'000, 11, 1000}};

} // namespace

LivePlotsWindow::LivePlotsWindow(QWidget *parent)
    : ToolWindow(parent, "LIVE_PLOTS", "Live plots", Qt::Window) {
    live_ = LiveCatalogue();

    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel("Window:"));
    span_ = new QComboBox;
    span_->setObjectName("PLOT_SPAN");
    span_->setAccessibleName("Time window");
    for (const Span &s : spans)
        span_->addItem(s.text);
    controls->addWidget(span_);
    pause_ = new QPushButton("Pause");
    pause_->setObjectName("PLOT_PAUSE");
    pause_->setCheckable(true);
    controls->addWidget(pause_);
    auto *save = new QPushButton("Save as PNG…");
    save->setObjectName("PLOT_SAVE");
    controls->addWidget(save);
    note_ = new QLabel;
    note_->setObjectName("PLOT_NOTE");
    controls->addWidget(note_, 1);

    choice_ = new QListWidget;
    choice_->setObjectName("PLOT_VALUES");
    choice_->setAccessibleName("Values to plot");
    choice_->setMaximumWidth(230);

    charts_ = new QWidget;
    charts_->setObjectName("PLOT_CHARTS");
    auto *stack = new QVBoxLayout(charts_);
    stack->setContentsMargins(0, 0, 0, 0);
    addPlot("Battery voltage", "V", {BATTERY_VOLTAGE}, false);
    addPlot("Currents", "A", {WEAKEN_CURRENT_CMD, WEAKEN_CURRENT_FBK, TORQUE_CMD, EBRAKE_TORQUE},
            false);
    addPlot("Temperatures", "℃", {CONTROLLER_TEMPERATURE, MOTOR_TEMPERATURE}, false);
    addPlot("Throttle voltages", "V", {THROTTLE_VOLTAGE, EBS_THROTTLE_VOLTAGE}, false);
    addPlot("Motor speed", "RPM", {MOTOR_SPEED}, false);
    addPlot("Hall status", "CBA", {HALL_STATUS}, true);
    for (Plot &plot : plots_)
        stack->addWidget(plot.view);
    scroll_ = new QScrollArea;
    scroll_->setWidget(charts_);
    scroll_->setWidgetResizable(true);

    auto *body = new QHBoxLayout;
    body->addWidget(choice_);
    body->addWidget(scroll_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(body, 1);

    connect(span_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { togglePause(on); });
    connect(save, &QPushButton::clicked, this, [this] { saveAsPng(); });
    connect(choice_, &QListWidget::itemChanged, this, [this] { redraw(); });
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(TICK_MS);
    sizeWithinScreen(QSize(980, 720));
}

void LivePlotsWindow::addPlot(const QString &title, const QString &unit,
                              const std::vector<int> &records, bool steps) {
    Plot plot;
    plot.chart = new QChart;
    plot.chart->setTitle(title);
    plot.chart->setAnimationOptions(QChart::NoAnimation); // no motion of its own: no flicker
    plot.chart->legend()->setAlignment(Qt::AlignTop);
    plot.chart->setMargins(QMargins(4, 0, 4, 0));
    plot.x = new QValueAxis;
    plot.x->setTitleText("seconds before now");
    plot.x->setLabelFormat("%d");
    plot.y = new QValueAxis;
    plot.y->setTitleText(unit);
    plot.chart->addAxis(plot.x, Qt::AlignBottom);
    plot.chart->addAxis(plot.y, Qt::AlignLeft);
    if (steps) { // hall positions 0 to 7, labelled every second one
        plot.fixedRange = true;
        plot.y->setRange(0, 8);
        plot.y->setTickCount(5);
        plot.y->setLabelFormat("%d");
    }
    plots_.push_back(plot);
    Plot &added = plots_.back();
    for (size_t i = 0; i < records.size(); ++i) {
        Trace trace;
        trace.record = records[i];
        trace.steps = steps;
        QString name = QString::fromStdString(live_.at(records[i]).label);
        added.traces.push_back(trace);
        addRun(added, added.traces.back(), name, traceColours[i % 4]);
        auto *item = new QListWidgetItem(name, choice_);
        item->setToolTip("On the chart \"" + title + "\"");
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, records[i]);
    }
    added.view = new QChartView(added.chart);
    added.view->setObjectName("PLOT_" + title.toUpper().replace(' ', '_'));
    added.view->setRenderHint(QPainter::Antialiasing);
    added.view->setMinimumHeight(190);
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

long long LivePlotsWindow::spanMs() const {
    return spans[std::max(0, span_->currentIndex())].ms;
}

void LivePlotsWindow::tick() {
    history_.update();
    if (!isVisible() || pausedAtMs_ >= 0)
        return;
    long long now = MonotonicClockMs();
    if (now - lastDrawMs_ >= spans[std::max(0, span_->currentIndex())].redrawMs - TICK_MS / 2)
        redraw(Charts::InView);
}

void LivePlotsWindow::fitValueAxis(Plot &plot, double low, double high) {
    if (plot.fixedRange)
        return;
    double shown = plot.y->max() - plot.y->min();
    bool outside = !plot.ranged || low < plot.y->min() || high > plot.y->max();
    bool lost = high - low < 0.3 * shown; // the values now fill too little of the axis
    if (!outside && !lost)
        return;
    double pad = high > low ? (high - low) * 0.1 : std::max(1.0, std::fabs(low) * 0.05);
    plot.y->setRange(low - pad, high + pad);
    plot.y->applyNiceNumbers();
    // As many decimals as the steps between the labels need, no more.
    double step = (plot.y->max() - plot.y->min()) / std::max(1, plot.y->tickCount() - 1);
    int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 4);
    plot.y->setLabelFormat(QString("%.%1f").arg(decimals));
    plot.ranged = true;
}

void LivePlotsWindow::redraw(Charts which) {
    long long now = pausedAtMs_ >= 0 ? pausedAtMs_ : MonotonicClockMs();
    lastDrawMs_ = MonotonicClockMs();
    const Span &span = spans[std::max(0, span_->currentIndex())];
    std::vector<bool> chosen(DATAITEM_OR_NUM, false);
    for (int i = 0; i < choice_->count(); ++i)
        chosen[choice_->item(i)->data(Qt::UserRole).toInt()] =
            choice_->item(i)->checkState() == Qt::Checked;
    for (Plot &plot : plots_) {
        // A chart scrolled out of view is brought up to date when it comes back.
        QWidget *viewport = scroll_->viewport();
        QRect place(plot.view->mapTo(viewport, QPoint(0, 0)), plot.view->size());
        if (which == Charts::InView && !plot.view->isHidden() &&
            !place.intersects(viewport->rect()))
            continue;
        plot.x->setRange(-span.ms / 1000.0, 0);
        plot.x->setTickCount(span.ticks);
        size_t width = static_cast<size_t>(std::max(200.0, plot.chart->plotArea().width()));
        double low = HUGE_VAL, high = -HUGE_VAL;
        bool shown = false;
        for (Trace &trace : plot.traces) {
            std::vector<std::vector<PlotPoint>> runs;
            if (chosen[trace.record])
                runs = history_.runs(trace.record, now - span.ms, now, 2 * width);
            shown = shown || chosen[trace.record];
            const RegisterInfo &info = live_.at(trace.record);
            while (trace.runs.size() < runs.size())
                addRun(plot, trace, trace.runs.front()->name(), trace.runs.front()->pen().color());
            for (size_t r = 0; r < trace.runs.size(); ++r) {
                QList<QPointF> points;
                if (r < runs.size()) {
                    points.reserve(static_cast<qsizetype>(runs[r].size() * (trace.steps ? 2 : 1)));
                    for (const PlotPoint &p : runs[r]) {
                        double x = (p.timeMs - now) / 1000.0;
                        double y = info.display(p.word);
                        if (trace.steps && !points.isEmpty())
                            points.append(QPointF(x, points.back().y()));
                        points.append(QPointF(x, y));
                        low = std::min(low, y);
                        high = std::max(high, y);
                    }
                }
                trace.runs[r]->replace(points);
                trace.runs[r]->setVisible(chosen[trace.record]);
            }
        }
        plot.view->setVisible(shown);
        if (low <= high)
            fitValueAxis(plot, low, high);
    }
    if (pausedAtMs_ >= 0)
        note_->setText(QString::fromStdString("Paused at " + ClockTimeOf(pausedAtMs_).substr(0, 8) +
                                              " — readings are still kept"));
    else
        note_->setText(history_.newestMs() >= now - span.ms
                           ? QString()
                           : "No live readings in this window yet");
}

void LivePlotsWindow::togglePause(bool paused) {
    pausedAtMs_ = paused ? MonotonicClockMs() : -1;
    pause_->setText(paused ? "Resume" : "Pause");
    redraw();
}

void LivePlotsWindow::saveAsPng() {
    std::string path = ChooseFile(FilePurpose::Picture, this);
    if (path.empty())
        return;
    redraw(Charts::All); // the picture holds every chart, scrolled into view or not
    bool saved = charts_->grab().save(QString::fromStdString(path), "PNG");
    note_->setText(QString::fromStdString(saved ? "Saved " + path
                                                : "Could not save the picture to " + path +
                                                      " (is the folder there and writable?)"));
}
