// The link journal in words, for the traffic monitor: what each entry was, its bytes, and
// what it means ("read 2748 ×26", "reply accepted", "exception 2: illegal data address",
// "no answer (time-out)", "from slave 2"), and the counters as named figures.
#pragma once

#include "journal/link_journal.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TrafficRow {
    uint64_t seq = 0;
    long long timeMs = 0;
    std::string direction; // "→" to the controller, "←" from it, "" for the port's events
    std::string bytes;     // hexadecimal, "01 03 0A BC 00 1A 46 7C"
    std::string meaning;
    bool problem = false;      // a failure of any kind
    bool standingRead = false; // the standing live read or its accepted reply
};

TrafficRow TrafficRowOf(const JournalEntry &e);
std::string HexBytes(const unsigned char *bytes, int count);
// "15:40:05.123", the local time of a moment of the monotonic clock.
std::string ClockTimeOf(long long monotonicMs);
// One line of saved text: time, direction, meaning, bytes.
std::string TrafficLine(const TrafficRow &row);

// The counters by name, in the monitor's order: requests, replies accepted, each failure
// kind, live readings a second. since: subtracted from each count (a cleared monitor).
std::vector<std::pair<std::string, std::string>> CounterFigures(const JournalCounters &now,
                                                                const JournalCounters &since);
