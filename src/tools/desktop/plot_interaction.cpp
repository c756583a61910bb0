/*
 * Turns mouse events on the chart viewports into view changes. The constructor installs this
 * filter on every viewport the charts report. Each event first asks the charts for the plot area
 * under it and ignores anything that is not a shown chart. Moves update the cursor share and,
 * while a left-button drag is held, pan the view. The wheel zooms, a double-click resets, and
 * leaving clears the cursor. Each change is reported through the matching Told callback.
 */
#include "tools/desktop/plot_interaction.h"

#include "tools/desktop/plot_charts.h"
#include "tools/live/plot_time_view.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

PlotInteraction::PlotInteraction(QObject *parent, PlotCharts &charts, PlotTimeView &view,
                                 std::function<long long()> now, Told told)
    : QObject(parent), charts_(charts), view_(view), now_(std::move(now)), told_(std::move(told)) {
    for (QWidget *viewport : charts_.viewports())
        viewport->installEventFilter(this);
}

bool PlotInteraction::eventFilter(QObject *watched, QEvent *event) {
    double left = 0, width = 0;
    if (!charts_.plotArea(watched, &left, &width))
        return false;
    // Read once, so the drag, pan and zoom arithmetic of this event all use the same moment.
    long long now = now_();
    switch (event->type()) {
    case QEvent::Resize:
        told_.resized();
        // Not consumed, so the viewport still handles its own resize.
        return false;
    case QEvent::MouseMove: {
        double x = static_cast<QMouseEvent *>(event)->position().x();
        // Panning waits for at least a pixel of movement; width > 0 guards the division.
        if (dragFromX_ >= 0 && std::fabs(x - dragFromX_) >= 1 && width > 0) {
            // Pixels become milliseconds. For example, 50 px on a 500 px plot showing 60000 ms
            // gives 6000 ms.
            double moved = (x - dragFromX_) / width * static_cast<double>(view_.spanMs());
            // Measured from the end saved at the press, so rounding does not build up over many
            // moves.
            view_.pan(dragEndMs_ - std::llround(moved) - view_.endMs(now), now);
            told_.viewMoved();
        }
        // Can fall outside 0-1 over the chart's margins.
        cursorShare_ = width > 0 ? (x - left) / width : -1;
        told_.cursorMoved();
        return false;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // A value of 0 or more marks a drag in progress.
        dragFromX_ = static_cast<int>(static_cast<QMouseEvent *>(event)->position().x());
        dragEndMs_ = view_.endMs(now);
        return true;
    case QEvent::MouseButtonRelease:
        dragFromX_ = -1;
        return true;
    case QEvent::MouseButtonDblClick:
        told_.reset();
        return true;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        int notches = wheel->angleDelta().y();
        if (notches == 0)
            return false;
        // About the moment under the mouse.
        double share = width > 0 ? (wheel->position().x() - left) / width : 1.0;
        long long at =
            view_.startMs(now) + std::llround(share * static_cast<double>(view_.spanMs()));
        // One notch of 120 gives a factor of 0.8; one notch the other way gives 1.25.
        view_.zoom(std::pow(0.8, notches / 120.0), at, now);
        told_.viewMoved();
        return true;
    }
    case QEvent::Leave:
        cursorShare_ = -1;
        told_.cursorMoved();
        return false;
    default:
        return false;
    }
}
