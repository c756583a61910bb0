/*
 * Builds the fault history from the live readings in the journal. Each reading's fault words are
 * compared row by row with the previous reading's, and every change becomes a set or clear event,
 * with sets counted per row. lines formats the kept events with their wall-clock time.
 */
#include "tools/live/fault_history.h"

#include "journal/link_journal.h"
#include "tools/common/wall_clock.h"
#include "tools/link/live_readings.h"
#include "ui/fault_list.h"

namespace {
constexpr size_t EVENTS_KEPT = 100'000;
}

std::string FaultHistory::NameOf(int row) {
    const FaultRow &fault = FaultListRow(row);
    return fault.reserved ? "row " + std::to_string(row) + " (" + fault.text + ")"
                          : std::string(fault.text);
}

std::vector<FaultEvent> FaultHistory::update() {
    std::vector<FaultEvent> added;
    for (const JournalEntry &e : JournalSince(seen_)) {
        seen_ = e.seq;
        if (!IsLiveReading(e))
            continue;
        LiveReading reading = LiveReadingOf(e);
        std::array<int, FAULT_WORD_COUNT> words{};
        for (int i = 0; i < FAULT_WORD_COUNT; ++i)
            words[static_cast<size_t>(i)] = reading.words[LIVE_FAULT_WORD_1 + i];
        for (int row = 1; row <= FAULT_ROW_COUNT; ++row) {
            bool now = FaultRowLit(words.data(), row);
            // Until a reading has been seen, every row counts as clear, so faults already lit in
            // the first reading are recorded as set.
            bool before = known_ && FaultRowLit(words_.data(), row);
            if (now == before)
                continue;
            added.push_back({e.timeMs, row, now});
            if (now)
                ++setCounts_[static_cast<size_t>(row - 1)];
        }
        words_ = words;
        known_ = true;
    }
    events_.insert(events_.end(), added.begin(), added.end());
    // Trimming runs once per update, after the whole batch is added. setCounts_ keeps counting the
    // sets whose events were dropped.
    if (events_.size() > EVENTS_KEPT) // hours of a chattering fault: the oldest go
        events_.erase(events_.begin(), events_.begin() + (events_.size() - EVENTS_KEPT));
    return added;
}

std::vector<std::string> FaultHistory::lines(bool activeOnly) const {
    std::vector<std::string> text;
    for (const FaultEvent &e : events_) {
        // activeOnly keeps every event, clears included, of a row that is lit in the latest
        // reading.
        if (activeOnly && !active(e.row))
            continue;
        text.push_back(WallClockOf(e.timeMs).toString("yyyy-MM-dd HH:mm:ss.zzz").toStdString() +
                       "  " + (e.set ? "set    " : "cleared") + "  " + NameOf(e.row));
    }
    return text;
}
