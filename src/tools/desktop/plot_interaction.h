// The mouse on the plots' charts: the cursor follows it across every chart, the wheel
// zooms the time about the moment under it (1 s to 11 min), a drag moves the time along,
// a double-click brings back the chosen window. What it changed is told back.
#pragma once

#include <QObject>

#include <functional>

class PlotCharts;
class PlotTimeView;

class PlotInteraction : public QObject {
  public:
    struct Told {
        std::function<void()> cursorMoved; // cursorShare() changed
        std::function<void()> viewMoved;   // zoomed or dragged
        std::function<void()> reset;       // a double-click: the chosen window again
        std::function<void()> resized;     // a chart changed its size
    };
    // Follows the mouse on every chart of charts; now() is the moment "following" means.
    PlotInteraction(QObject *parent, PlotCharts &charts, PlotTimeView &view,
                    std::function<long long()> now, Told told);
    // Where the mouse is across the plot area, 0-1; -1 when it is not over a chart.
    double cursorShare() const { return cursorShare_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    PlotCharts &charts_;
    PlotTimeView &view_;
    std::function<long long()> now_;
    Told told_;
    double cursorShare_ = -1;
    int dragFromX_ = -1;
    long long dragEndMs_ = 0;
};
