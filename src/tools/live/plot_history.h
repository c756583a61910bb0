// The live readings of the last minutes, kept for the plots: taken from the link journal
// as it grows, each marked where the readings had stopped before it (a time-out, a spoilt
// reply, the port gone), so a plot shows the gap instead of a line across it.
#pragma once

#include "tools/link/live_readings.h"

#include <cstdint>
#include <deque>
#include <vector>

struct PlotPoint {
    long long timeMs;
    double word; // the register's word as read
};

class PlotHistory {
  public:
    explicit PlotHistory(long long keepMs = 11 * 60 * 1000) : keepMs_(keepMs) {}

    // Takes the journal entries written since the last call.
    void update();
    // One journal entry (update() passes each on; tests give their own).
    void take(const JournalEntry &e);
    // One reading from elsewhere (a recording), after a gap or not.
    void add(const LiveReading &reading, bool afterGap);

    // The words of record between fromMs and toMs, as runs without a gap. A run longer
    // than maxPoints is thinned to the lowest and highest word of each stretch of time,
    // so no peak is lost.
    std::vector<std::vector<PlotPoint>> runs(int record, long long fromMs, long long toMs,
                                             size_t maxPoints) const;
    // Every reading between fromMs and toMs, in order.
    std::vector<LiveReading> readings(long long fromMs, long long toMs) const;
    // The reading nearest to timeMs, if one is at most withinMs from it; nullptr in a gap.
    const LiveReading *nearest(long long timeMs, long long withinMs) const;
    size_t size() const { return readings_.size(); }
    // Grows with every reading taken: tells a caller whether anything is new.
    uint64_t taken() const { return taken_; }
    long long newestMs() const { return readings_.empty() ? -1 : readings_.back().reading.timeMs; }
    long long oldestMs() const { return readings_.empty() ? -1 : readings_.front().reading.timeMs; }

  private:
    struct Kept {
        LiveReading reading;
        bool afterGap = false; // the readings had stopped before this one
    };
    long long keepMs_;
    uint64_t seen_ = 0;
    uint64_t taken_ = 0;
    bool broken_ = true;
    std::deque<Kept> readings_;
};
