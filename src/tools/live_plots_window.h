// TOOLS -> "Live plots…": the live values against time, one chart per unit, stacked over
// one time axis (clock times, under the lowest chart). The mouse reads them: a cursor
// line across every chart with the time and each value under it, the wheel zooms the
// time, a drag moves along it (and holds the view, as Pause does). "Save as PNG" titles
// the picture with its date and time span; "Export CSV" writes the readings plotted.
// Fed by the accepted live replies in the journal at their own times, so a time-out shows
// as a gap. Drawing costs little: only when something changed, at most ten times a
// second, each trace thinned to the pixels it covers.
// The same window shows a recording again (TOOLS -> "Open recording...", --open): its
// readings instead of the journal's, a slider along its whole length, nothing live.
#pragma once

#include "tools/catalogue.h"
#include "tools/plot_history.h"
#include "tools/plot_time_view.h"
#include "tools/recording_reader.h"
#include "tools/tool_window.h"

#include <QTimer>

#include <vector>

class ElidedLabel;
class PlotValueList;
class QChart;
class QChartView;
class QComboBox;
class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QValueAxis;

class LivePlotsWindow : public ToolWindow {
  public:
    explicit LivePlotsWindow(QWidget *parent);
    // A recording's readings, to be looked through.
    LivePlotsWindow(QWidget *parent, const Recording &recording);
    // The recording at path in a window of its own, shown; nullptr with the reason
    // ("ride.csv, line 7: ...") when it cannot be read.
    static LivePlotsWindow *OpenRecording(const std::string &path, QWidget *parent,
                                          std::string *error);
    // Draws now (the timer does so while the window is shown and something changed): the
    // charts scrolled into view, or all of them.
    enum class Charts { InView, All };
    void redraw(Charts which = Charts::All);
    const PlotHistory &history() const { return history_; }
    const PlotTimeView &timeView() const { return view_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    LivePlotsWindow(QWidget *parent, const Recording *recording);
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
    void fitValueAxis(Plot &plot, double low, double high);
    void alignPlotAreas();
    void drawTimeGrid(Plot &plot, long long fromMs, long long toMs);
    int timeLabelRoom() const;
    void showCursor();
    Plot *plotOf(QObject *viewport);
    long long timeAtPixel(const Plot &plot, double x) const;
    std::vector<bool> chosenRecords() const;
    void tick();
    void togglePause(bool paused);
    void spanChosen();
    void viewMoved();
    void saveAsPng();
    void exportCsv();
    void slid(int tenths);
    void showRecordingPlace();
    long long nowMs() const;
    long long spanOfChoice() const;

    std::vector<RegisterInfo> live_; // labels and scales of the live values
    PlotHistory history_;
    PlotTimeView view_;
    std::vector<Plot> plots_;
    QWidget *charts_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QComboBox *span_ = nullptr;
    QPushButton *pause_ = nullptr;
    PlotValueList *choice_ = nullptr;
    QLabel *note_ = nullptr;
    ElidedLabel *readout_ = nullptr;
    QSlider *slider_ = nullptr; // a recording's: where the view ends, in tenths of a second
    bool replay_ = false;
    long long recordingStartMs_ = 0; // a recording's first and last reading
    long long recordingEndMs_ = 0;
    QString recordingNote_;
    QTimer timer_;
    long long pausedAtMs_ = -1;
    long long lastDrawMs_ = 0;
    uint64_t drawnReadings_ = 0;
    double cursorShare_ = -1; // where the mouse is across the plot area, 0-1; -1: not there
    int dragFromX_ = -1;
    long long dragEndMs_ = 0;
};
