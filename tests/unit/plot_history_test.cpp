// The plots' history of live readings: runs broken where the readings stopped, old
// readings let go, long runs thinned without losing a peak.
#include "modbus/modbus.h"
#include "support/frames.h"
#include "tools/plot_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

JournalEntry entry(JournalEvent event, long long timeMs, int start, const Bytes &reply = {},
                   int result = UNPACK_READ_STORED) {
    static uint64_t seq = 0;
    JournalEntry e;
    e.seq = ++seq;
    e.timeMs = timeMs;
    e.event = event;
    e.result = result;
    Bytes request = readRequest(start, start == 2748 ? 26 : 15);
    std::copy(request.begin(), request.end(), e.request.begin());
    e.length = static_cast<int>(reply.size());
    std::copy(reply.begin(), reply.end(), e.bytes.begin());
    return e;
}

// A live reading whose battery-voltage word (record 1) is word.
JournalEntry reading(long long timeMs, int word) {
    std::vector<int> words(26, 0);
    words[1] = word;
    return entry(JournalEvent::Reply, timeMs, 2748, readReply(words));
}

std::vector<size_t> runLengths(const PlotHistory &history, long long from, long long to) {
    std::vector<size_t> lengths;
    for (const auto &run : history.runs(1, from, to, 1000))
        lengths.push_back(run.size());
    return lengths;
}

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
    PlotHistory history(10'000);
    for (int i = 0; i < 1000; ++i) // 50 ms apart, 50 s; a peak at reading 900
        history.take(reading(i * 50LL, i == 900 ? 9000 : 100));
    EXPECT_EQ(history.size(), 201u); // the last 10 s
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
