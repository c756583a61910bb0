// TOOLS -> "Live plots…": the live values against time, one chart per unit, stacked over
// one time axis (clock times, under the lowest chart). The mouse reads them: a cursor
// line across every chart, each value under it beside its name in the list, the wheel
// zooms the time, a drag moves along it (and holds the view, as Pause does). "Save as PNG"
// titles the picture with its date and time span; "Export CSV" writes the readings
// plotted. Fed by the accepted live replies in the journal at their own times, so a
// time-out shows as a gap. Drawing costs little: only when something changed, at most ten
// times a second, each trace thinned to the pixels it covers.
// The same window shows a recording again (TOOLS -> "Open recording...", --open): its
// readings instead of the journal's, a slider along its whole length, nothing live.
#pragma once

#include "tools/common/catalogue.h"
#include "tools/desktop/plot_source.h"
#include "tools/desktop/tool_window.h"
#include "tools/live/plot_time_view.h"
#include "tools/live/recording_reader.h"

#include <QTimer>

#include <vector>

class ElidedLabel;
class PlotCharts;
class PlotInteraction;
class PlotValueList;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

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
    const PlotHistory &history() const { return source_.history(); }
    const PlotTimeView &timeView() const { return view_; }

  private:
    LivePlotsWindow(QWidget *parent, PlotSource source);
    QLayout *makeControls();
    std::vector<bool> chosenRecords() const;
    void showCursor();
    void tick();
    void togglePause(bool paused);
    void viewMoved();
    void saveAsPng();
    void exportCsv();
    void slid(int tenths);
    void showRecordingPlace();
    void sayNote(long long fromMs);
    long long spanOfChoice() const;

    PlotSource source_;
    PlotTimeView view_;
    std::vector<RegisterInfo> live_; // labels and scales of the live values
    PlotValueList *choice_ = nullptr;
    PlotCharts *charts_ = nullptr;
    PlotInteraction *interaction_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QComboBox *span_ = nullptr;
    QPushButton *pause_ = nullptr;
    QLabel *note_ = nullptr;
    ElidedLabel *readout_ = nullptr;
    QSlider *slider_ = nullptr; // a recording's: where the view ends, in tenths of a second
    QTimer timer_;
    long long pausedAtMs_ = -1;
    long long lastDrawMs_ = 0;
};
