// TOOLS -> "Live plots…": the live values against time, one chart per unit, over a
// scrolling window of 30 s, 2 min or 10 min, with pause and "Save as PNG". Fed by the
// accepted live replies in the journal at their own times, so a time-out shows as a gap.
#pragma once

#include "tools/catalogue.h"
#include "tools/plot_history.h"

#include "tools/tool_window.h"
#include <QTimer>

#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;
class QScrollArea;
class QValueAxis;

class LivePlotsWindow : public ToolWindow {
  public:
    explicit LivePlotsWindow(QWidget *parent);
    // Draws now (the timer does so while the window is shown and not paused): the charts
    // scrolled into view, or all of them.
    enum class Charts { InView, All };
    void redraw(Charts which = Charts::All);
    const PlotHistory &history() const { return history_; }

  private:
    struct Trace {
        int record = 0;
        bool steps = false; // whole numbers held until the next reading (hall status)
        std::vector<QLineSeries *> runs;
    };
    struct Plot {
        QChart *chart = nullptr;
        QChartView *view = nullptr;
        QValueAxis *x = nullptr, *y = nullptr;
        std::vector<Trace> traces;
        bool fixedRange = false;
        bool ranged = false;
    };

    void addPlot(const QString &title, const QString &unit, const std::vector<int> &records,
                 bool steps);
    QLineSeries *addRun(Plot &plot, Trace &trace, const QString &name, const QColor &color);
    void fitValueAxis(Plot &plot, double low, double high);
    void tick();
    void togglePause(bool paused);
    void saveAsPng();
    long long spanMs() const;

    std::vector<RegisterInfo> live_; // labels and scales of the live values
    PlotHistory history_;
    std::vector<Plot> plots_;
    QWidget *charts_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QComboBox *span_ = nullptr;
    QPushButton *pause_ = nullptr;
    QListWidget *choice_ = nullptr;
    QLabel *note_ = nullptr;
    QTimer timer_;
    long long pausedAtMs_ = -1;
    long long lastDrawMs_ = 0;
};
