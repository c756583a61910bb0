// The stretch of time the plots show: following now (the right edge is the newest
// moment), or held where the user paused, dragged or zoomed it. The wheel zooms, a drag
// moves it along; a held view stays put while the readings go on being kept.
#pragma once

#include <algorithm>

class PlotTimeView {
  public:
    static constexpr long long SHORTEST_MS = 1'000;
    static constexpr long long LONGEST_MS = 11 * 60'000; // what the plots keep

    // reachMs: how far before now the view may go, and its widest span (a recording's
    // whole length, when one is shown).
    explicit PlotTimeView(long long spanMs, long long reachMs = LONGEST_MS)
        : reachMs_(std::max(reachMs, SHORTEST_MS)), spanMs_(clampedSpan(spanMs)) {}

    bool following() const { return heldEndMs_ < 0; }
    long long spanMs() const { return spanMs_; }
    long long endMs(long long nowMs) const { return following() ? nowMs : heldEndMs_; }
    long long startMs(long long nowMs) const { return endMs(nowMs) - spanMs_; }

    // Holds the view where it is now / lets it follow now again (the span is kept).
    void hold(long long nowMs);
    void follow() { heldEndMs_ = -1; }
    // A new width; the right edge stays (now, when following).
    void setSpan(long long spanMs);
    // Narrower (factor < 1) or wider around anchorMs, which stays at the same place on
    // screen (its right edge no later than now); while following, around the right edge,
    // which stays now.
    void zoom(double factor, long long anchorMs, long long nowMs);
    // Moves the view by deltaMs (negative: to the past); holds it first when following. The
    // right edge stays between the oldest kept moment and now.
    void pan(long long deltaMs, long long nowMs);

  private:
    long long clampedSpan(long long spanMs) const;
    void keepWithin(long long nowMs);
    long long reachMs_;
    long long spanMs_;
    long long heldEndMs_ = -1;
};
