// The live readings in the link journal: each accepted reply to the live-data read, with
// its time and its words, and the failures that break a run of them.
#pragma once

#include "journal/link_journal.h"
#include "registers/dataitem.h"

#include <array>
#include <cstdint>

struct LiveReading {
    long long timeMs = 0; // the journal's time (the platform's monotonic clock)
    std::array<int16_t, DATAITEM_OR_NUM> words{};
};

// An accepted reply to the live-data read, with all its words.
bool IsLiveReading(const JournalEntry &e);
LiveReading LiveReadingOf(const JournalEntry &e);
// Something that means the readings stopped for a while: a live read that failed (no
// answer, a refused or spoilt reply), or the port closed, lost or failing.
bool BreaksLiveReadings(const JournalEntry &e);
