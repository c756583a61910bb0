/*
 * Keeps recent live readings in time order in a deque. update and take feed it from the journal,
 * and add feeds it directly. Each reading is flagged afterGap when a breaking entry came before
 * it, or when it is the first. runs, readings and nearest find their start with lower_bound, which
 * relies on readings being added in non-decreasing time.
 */
#include "tools/live/plot_history.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

void PlotHistory::update() {
    for (const JournalEntry &e : JournalSince(seen_)) {
        seen_ = e.seq;
        take(e);
    }
}

void PlotHistory::take(const JournalEntry &e) {
    if (BreaksLiveReadings(e)) {
        // broken_ starts true, so the first reading kept is marked as after a gap. Several
        // breaking entries in a row make a single gap.
        broken_ = true;
        return;
    }
    if (!IsLiveReading(e))
        return;
    add(LiveReadingOf(e), broken_);
    broken_ = false;
}

void PlotHistory::add(const LiveReading &reading, bool afterGap) {
    readings_.push_back({reading, afterGap});
    ++taken_;
    // Trimming goes by the newest reading's time, dropping anything older than keepMs before it.
    // The reading just added is never dropped, so front() stays valid in the loop.
    while (readings_.front().reading.timeMs < reading.timeMs - keepMs_)
        readings_.pop_front();
}

namespace {

// The lowest and highest point of each of maxPoints / 2 equal stretches of time, in order.
std::vector<PlotPoint> thinned(const std::vector<PlotPoint> &run, size_t maxPoints) {
    // A run within maxPoints, or a limit below 4, is returned as it is. Otherwise the time is
    // split into maxPoints / 2 stretches. For example, 1000 points over 0 to 999 ms with maxPoints
    // 100 give 50 stretches of 20 ms.
    if (run.size() <= maxPoints || maxPoints < 4)
        return run;
    size_t stretches = maxPoints / 2;
    long long from = run.front().timeMs, span = run.back().timeMs - from + 1;
    std::vector<PlotPoint> kept;
    size_t i = 0;
    for (size_t s = 0; s < stretches && i < run.size(); ++s) {
        // The multiplication comes before the division, so the stretch ends do not drift. Adding 1
        // to span leaves the last point before the final end.
        long long end =
            from + span * static_cast<long long>(s + 1) / static_cast<long long>(stretches);
        const PlotPoint *low = nullptr, *high = nullptr;
        for (; i < run.size() && run[i].timeMs < end; ++i) {
            if (!low || run[i].word < low->word)
                low = &run[i];
            if (!high || run[i].word > high->word)
                high = &run[i];
        }
        // A stretch with no points, a gap in time inside the run, adds nothing.
        if (!low)
            continue;
        // The lower and higher points go out in time order, and only once when one point is both.
        if (low->timeMs > high->timeMs)
            std::swap(low, high);
        kept.push_back(*low);
        if (high != low)
            kept.push_back(*high);
    }
    return kept;
}

} // namespace

std::vector<std::vector<PlotPoint>> PlotHistory::runs(int record, long long fromMs, long long toMs,
                                                      size_t maxPoints) const {
    std::vector<std::vector<PlotPoint>> all;
    // A record outside the live block gives no runs.
    if (record < 0 || record >= DATAITEM_OR_NUM)
        return all;
    auto first = std::lower_bound(readings_.begin(), readings_.end(), fromMs,
                                  [](const Kept &k, long long t) { return k.reading.timeMs < t; });
    for (auto it = first; it != readings_.end() && it->reading.timeMs <= toMs; ++it) {
        // A new run starts with the first point and at each later reading marked afterGap. A gap
        // before the first point in range has nothing to split.
        if (all.empty() || (it->afterGap && it != first))
            all.emplace_back();
        all.back().push_back({it->reading.timeMs, static_cast<double>(it->reading.words[record])});
    }
    for (auto &run : all)
        run = thinned(run, maxPoints);
    return all;
}

std::vector<LiveReading> PlotHistory::readings(long long fromMs, long long toMs) const {
    std::vector<LiveReading> found;
    auto first = std::lower_bound(readings_.begin(), readings_.end(), fromMs,
                                  [](const Kept &k, long long t) { return k.reading.timeMs < t; });
    for (auto it = first; it != readings_.end() && it->reading.timeMs <= toMs; ++it)
        found.push_back(it->reading);
    return found;
}

// Compares the first reading at or after timeMs with the one before it, and a tie goes to the
// earlier one. The result is null if the nearer one is more than withinMs away, or if nothing is
// kept.
const LiveReading *PlotHistory::nearest(long long timeMs, long long withinMs) const {
    auto after = std::lower_bound(readings_.begin(), readings_.end(), timeMs,
                                  [](const Kept &k, long long t) { return k.reading.timeMs < t; });
    const LiveReading *best = nullptr;
    if (after != readings_.end())
        best = &after->reading;
    if (after != readings_.begin()) {
        const LiveReading &before = std::prev(after)->reading;
        if (!best || timeMs - before.timeMs <= best->timeMs - timeMs)
            best = &before;
    }
    return best && std::llabs(best->timeMs - timeMs) <= withinMs ? best : nullptr;
}
