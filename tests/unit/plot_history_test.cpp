// The plots' history of live readings: runs broken where the readings stopped, old
// readings let go, long runs thinned without losing a peak.
#include "modbus/modbus.h"
#include "support/frames.h"
#include "support/headless_system.h"
#include "tools/live/plot_export.h"
#include "tools/live/plot_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Each call hands out the next number of one counter shared by the whole test binary, so every
// entry's seq rises across all tests. The request always asks 26 words at 2748 and 15 words
// anywhere else; the reply bytes and their count go into bytes and length.
JournalEntry entry(JournalEvent event, long long timeMs, int start, const Bytes &reply = {},
                   int result = UNPACK_READ_STORED) {
    static uint64_t seq = 0;
    JournalEntry e;
    e.seq = ++seq;
    e.timeMs = timeMs;
    e.event = event;
    e.result = result;
    // 2748 is where the 26 live records start; the other tables read here (2548, 2609) are asked
    // for 15 words.
    Bytes request = readRequest(start, start == 2748 ? 26 : 15);
    std::copy(request.begin(), request.end(), e.request.begin());
    e.length = static_cast<int>(reply.size());
    std::copy(reply.begin(), reply.end(), e.bytes.begin());
    return e;
}

// A live reading whose battery-voltage word (record 1) is word.
JournalEntry reading(long long timeMs, int word) {
    // One word per live record; every word is 0 except record 1, so the plots of record 1 see only
    // the given value.
    std::vector<int> words(26, 0);
    words[1] = word;
    return entry(JournalEvent::Reply, timeMs, 2748, readReply(words));
}

// Lengths of the runs of record 1 in the window from to to. 1000 is far above the few readings
// these tests take, so the lengths show the breaks and not any thinning.
std::vector<size_t> runLengths(const PlotHistory &history, long long from, long long to) {
    std::vector<size_t> lengths;
    for (const auto &run : history.runs(1, from, to, 1000))
        lengths.push_back(run.size());
    return lengths;
}

// Readings at 0, 50 and 100 ms, an event at 2100 ms, then readings at 2200 and 2250 ms. A
// time-out, a spoilt reply or a lost port of the live read split them 3 and 2. An event at another
// address leaves one run of 5, though it spans a 2.1 s stretch between two readings.
TEST(PlotHistory, ReadingsFormRunsBrokenWhereTheyStopped) {
    struct Case {
        const char *name;
        JournalEntry between; // what happens between the third and the fourth reading
        std::vector<size_t> runs;
    };
    const Case cases[] = {
        {"a time-out of the live read", entry(JournalEvent::TimeOut, 2100, 2748), {3, 2}},
        {"a spoilt live reply", entry(JournalEvent::Reply, 2100, 2748, {}, UNPACK_BAD_CRC), {3, 2}},
        {"the port lost", entry(JournalEvent::PortLost, 2100, 0), {3, 2}},
        {"a table read's time-out: the live readings went on",
         entry(JournalEvent::TimeOut, 2100, 2548),
         {5}},
        {"a write's request", entry(JournalEvent::Request, 2100, 2609), {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlotHistory history;
        // Each reading's word is its own time, so readings can be told apart.
        for (long long t : {0, 50, 100})
            history.take(reading(t, static_cast<int>(t)));
        history.take(c.between);
        for (long long t : {2200, 2250})
            history.take(reading(t, static_cast<int>(t)));
        EXPECT_EQ(runLengths(history, 0, 3000), c.runs);
        // A window that starts inside a run starts with it.
        EXPECT_EQ(runLengths(history, 60, 3000).front(), c.runs.front() - 2);
    }
}

TEST(PlotHistory, OldReadingsAreLetGoAndLongRunsThinnedKeepingPeaks) {
    // Keeps 10 s: the 1000 readings span 0 to 49,950 ms, so those from 39,950 to 49,950 ms stay,
    // 201 with both ends counted. The peak at 45,000 ms lies inside them.
    PlotHistory history(10'000);
    for (int i = 0; i < 1000; ++i) // 50 ms apart, 50 s; a peak at reading 900
        history.take(reading(i * 50LL, i == 900 ? 9000 : 100));
    EXPECT_EQ(history.size(), 201u); // the last 10 s
    // The window covers all that is kept; at most 60 points come back for it.
    auto runs = history.runs(1, 0, 60'000, 60);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LE(runs[0].size(), 60u);
    EXPECT_TRUE(std::is_sorted(runs[0].begin(), runs[0].end(),
                               [](auto &a, auto &b) { return a.timeMs < b.timeMs; }));
    auto peak = std::max_element(runs[0].begin(), runs[0].end(),
                                 [](auto &a, auto &b) { return a.word < b.word; });
    EXPECT_EQ(peak->word, 9000);
    EXPECT_EQ(peak->timeMs, 900 * 50);
}

} // namespace

namespace {

// With a reach of 1000 ms: 740 is 240 from 500 and 260 from 1000, so 500 wins; -900 is 900 before
// 0; 4200 is 800 before 5000. 3000 is 2000 from both of its neighbours, and 6001 is 1001 after the
// last reading, so neither finds one.
TEST(PlotHistory, TheReadingNearestAMomentIsFoundUnlessTheMomentIsInAGap) {
    PlotHistory history;
    for (long long t : {0LL, 500LL, 1000LL, 5000LL})
        history.take(reading(t, static_cast<int>(t)));
    struct Case {
        long long at;
        long long found; // -1: none
    };
    for (const Case &c : {Case{740, 500}, Case{760, 1000}, Case{-900, 0}, Case{3000, -1},
                          Case{4200, 5000}, Case{6001, -1}}) {
        const LiveReading *near = history.nearest(c.at, 1000);
        EXPECT_EQ(near ? near->timeMs : -1, c.found) << "at " << c.at;
    }
    // From 400 to 1000 holds the readings at 500 and 1000 and not the one at 0, so 1000 itself is
    // inside the stretch.
    std::vector<LiveReading> between = history.readings(400, 1000);
    ASSERT_EQ(between.size(), 2u);
    EXPECT_EQ(between[0].timeMs, 500);
    EXPECT_EQ(between[1].words[1], 1000);
}

// The export holds every reading of the stretch (none thinned), in the chosen format.
TEST(PlotExport, EveryReadingOfTheStretchInTheChosenFormat) {
    ResetSystemGlobals(); // the registers' scales
    PlotHistory history;
    // Readings 100 ms apart with words 4693 to 4742. The window 1000 to 2000 ms holds readings 10
    // to 20, eleven lines. The first of them carries 4703, which scales as 4703 x 600 / 32767 =
    // 86.117.
    for (int i = 0; i < 50; ++i)
        history.take(reading(i * 100LL, 4693 + i));
    std::vector<RegisterInfo> live = LiveCatalogue();
    std::vector<RegisterInfo> values = {live.at(1)};
    // The "C" format writes a decimal point, "de_DE" a decimal comma; both formats' separators are
    // tested.
    for (const CsvFormat &format : {CsvFormat::ForLocale("C"), CsvFormat::ForLocale("de_DE")}) {
        std::string text = PlotDataCsv(history, values, 1000, 2000, format);
        std::vector<std::string> lines;
        // Splits at each '\n'; text after the last '\n' forms no line.
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        ASSERT_EQ(lines.size(), 12u) << text; // the header, 1.0 s to 2.0 s
        std::string sep(1, format.separator);
        EXPECT_EQ(lines[0], std::string(CSV_BYTE_ORDER_MARK) + "time" + sep + live.at(1).label +
                                " (" + live.at(1).unit + ")");
        // The value column of the first reading: whatever follows the first separator.
        std::string first = lines[1].substr(lines[1].find(sep) + 1);
        EXPECT_EQ(first, format.decimal == ',' ? "86,117" : "86.117"); // word 4703, scaled
    }
}

} // namespace
