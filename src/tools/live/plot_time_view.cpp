/*
 * Holds the view's span and its held right edge, where a negative edge means following now. The
 * span is always clamped between SHORTEST_MS and reachMs_, and keepWithin keeps a held edge within
 * reach of now.
 */
#include "tools/live/plot_time_view.h"

#include <algorithm>
#include <cmath>

long long PlotTimeView::clampedSpan(long long spanMs) const {
    return std::clamp(spanMs, SHORTEST_MS, reachMs_);
}

void PlotTimeView::hold(long long nowMs) {
    if (following())
        heldEndMs_ = nowMs;
}

void PlotTimeView::setSpan(long long spanMs) {
    spanMs_ = clampedSpan(spanMs);
}

void PlotTimeView::zoom(double factor, long long anchorMs, long long nowMs) {
    if (!(factor > 0))
        return;
    long long span = clampedSpan(std::llround(static_cast<double>(spanMs_) * factor));
    if (!following()) {
        // The anchor keeps its share of the view on each side.
        double right = static_cast<double>(heldEndMs_ - anchorMs) / static_cast<double>(spanMs_);
        right = std::clamp(right, 0.0, 1.0);
        heldEndMs_ = anchorMs + std::llround(right * static_cast<double>(span));
        keepWithin(nowMs);
    }
    spanMs_ = span;
}

void PlotTimeView::pan(long long deltaMs, long long nowMs) {
    hold(nowMs);
    heldEndMs_ += deltaMs;
    keepWithin(nowMs);
}

void PlotTimeView::keepWithin(long long nowMs) {
    // The held right edge stays no later than now and no further back than reachMs_ minus
    // SHORTEST_MS before now.
    heldEndMs_ = std::clamp(heldEndMs_, nowMs - reachMs_ + SHORTEST_MS, nowMs);
}
