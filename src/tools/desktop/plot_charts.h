// The plots' charts: one a unit (battery voltage, currents, temperatures, throttle
// voltages, motor speed, hall status) stacked over one time axis of clock times drawn
// under the lowest chart shown, their plot areas aligned so one moment stands at one x on
// all of them. Drawn from a plot history: each trace thinned to two points a pixel, a gap
// where the readings stopped, the value axes on round steps as many as their height takes.
#pragma once

#include "tools/common/catalogue.h"
#include "tools/live/plot_history.h"

#include <QObject>
#include <QString>

#include <vector>

class PlotValueList;
class QChart;
class QChartView;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QScrollArea;
class QValueAxis;
class QWidget;

class PlotCharts : public QObject {
  public:
    // The charts in a stack widget of their own; each value also named in list (with its
    // colour: the charts' legend).
    PlotCharts(QWidget *window, PlotValueList *list);
    QWidget *stack() const { return stack_; }

    // Draws from..to of history, the values chosen (by live record) only; with viewport,
    // only the charts scrolled into view of it.
    void draw(const PlotHistory &history, long long fromMs, long long toMs,
              const std::vector<bool> &chosen, QWidget *viewport = nullptr);
    // The cursor line across every chart at share of the plot area's width (off outside
    // 0-1).
    void showCursor(double share);
    // The chart shown in viewport, if one is; its plot area's width and where it starts.
    bool plotArea(QObject *viewport, double *left, double *width) const;
    // Every chart's viewport, for the mouse to be followed.
    std::vector<QWidget *> viewports() const;
    // The records plotted, chart by chart.
    std::vector<int> records() const;
    // Shows or hides the charts' own legends (the saved picture has them).
    void showLegends(bool shown);
    // The plot area's width of the first chart, for the pace of drawing.
    double plotWidth() const;

  private:
    struct Trace {
        int record = 0;
        bool steps = false; // whole numbers held until the next reading (hall status)
        std::vector<QLineSeries *> runs;
    };
    struct Plot {
        QChart *chart = nullptr;
        QChartView *view = nullptr;
        QValueAxis *x = nullptr; // hidden: seconds before the right edge
        QValueAxis *y = nullptr;
        QGraphicsLineItem *cursor = nullptr;
        std::vector<QGraphicsLineItem *> grid;        // at round clock times
        std::vector<QGraphicsSimpleTextItem *> times; // their labels
        std::vector<Trace> traces;
        bool fixedRange = false;
        bool ranged = false;
        double fittedHeight = 0; // the plot area's height the value axis was fitted to
        bool timeLabels = false; // the lowest chart shown carries the time axis' labels
        bool settling = false;   // new margins, not laid out yet
    };

    void addPlot(const QString &title, const QString &unit, const std::vector<int> &records,
                 bool steps);
    QLineSeries *addRun(Plot &plot, Trace &trace, const QString &name, const QColor &color);
    void drawTraces(Plot &plot, const PlotHistory &history, long long fromMs, long long toMs,
                    const std::vector<bool> &chosen);
    void fitValueAxis(Plot &plot, double low, double high);
    void alignPlotAreas();
    void drawTimeGrid(Plot &plot, long long fromMs, long long toMs);
    int timeLabelRoom() const;

    QWidget *window_;
    PlotValueList *list_;
    QWidget *stack_;
    std::vector<RegisterInfo> live_; // labels and scales of the live values
    std::vector<Plot> plots_;
};
