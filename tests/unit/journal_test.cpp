// The link journal against scripted exchanges: each request and what became of it, and
// the counters of every kind of outcome.
#include "journal/link_journal.h"
#include "serial/link.h"
#include "support/scripted_link.h"
#include "tools/link/traffic_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Journal = ScriptedLink;

Bytes liveReplyFrom(int slave) {
    Bytes reply = liveReply(100);
    reply[0] = static_cast<unsigned char>(slave);
    reply.resize(reply.size() - 2);
    return withCrc(reply);
}

TEST_F(Journal, EachOutcomeIsRecordedAndCounted) {
    struct Case {
        const char *what;
        std::function<void()> arm; // a pending write, or nothing for the live poll
        Bytes reply;               // what comes after the request
        JournalEvent event;        // what the journal records after the request
        int result;
        std::function<uint64_t(const JournalCounters &)> counter;
        const char *words; // the outcome as the traffic monitor puts it
        int afterMs = 30;  // when it comes
    };
    auto write2609 = [] {
        dataItem4[1].value = 19660.6;
        dataItem4[1].writeFlag = 1;
    };
    Bytes corrupt = liveReply(100);
    corrupt[10] ^= 0x5A;
    Bytes partial = liveReply(100);
    partial.resize(20);
    const Case cases[] = {
        {"an accepted read", [] {}, liveReply(100), JournalEvent::Reply, 1,
         [](const JournalCounters &c) { return c.liveReplies; }, "reply accepted"},
        {"a write echoed", write2609, writeRequest(2609, 19660), JournalEvent::Reply, -4,
         [](const JournalCounters &c) { return c.repliesAccepted; },
         "reply accepted: write echoed"},
        {"a CRC error", [] {}, corrupt, JournalEvent::Reply, -3,
         [](const JournalCounters &c) { return c.crcErrors; }, "CRC error"},
        {"a reply from slave 2", [] {}, liveReplyFrom(2), JournalEvent::Reply, -1,
         [](const JournalCounters &c) { return c.foreignSlave; },
         "from slave 2: not ours, ignored"},
        {"exception 2", [] {}, withCrc({0x01, 0x83, 0x02}), JournalEvent::Reply, -6,
         [](const JournalCounters &c) { return c.exceptions[2]; },
         "exception 2: illegal data address"},
        {"exception 4", write2609, withCrc({0x01, 0x86, 0x04}), JournalEvent::Reply, -8,
         [](const JournalCounters &c) { return c.exceptions[4]; },
         "exception 4: slave device failure"},
        {"no answer",
         [] {},
         {},
         JournalEvent::TimeOut,
         0,
         [](const JournalCounters &c) { return c.timeOuts; },
         "no answer (time-out)"},
        // Bytes still coming as the time-out falls due: a partial reply. (A short reply
        // followed by silence is complete, and refused by its CRC.)
        {"a partial reply", [] {}, partial, JournalEvent::TimeOut, 0,
         [](const JournalCounters &c) { return c.partialReplies; },
         "incomplete answer: 20 bytes, then nothing (time-out)", 1950},
        {"a short reply, then silence", [] {}, partial, JournalEvent::Reply, -3,
         [](const JournalCounters &c) { return c.crcErrors; }, "incomplete reply (20 of 57 bytes)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.arm();
        RS232Send();
        ASSERT_EQ(port.writes.size(), 1u);
        port.arrive(clock.now() + c.afterMs, c.reply);
        for (int i = 0; i < 30 && TheLink().com_idle() == 0; ++i)
            cycle();
        std::vector<JournalEntry> entries = JournalSince(0);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].event, JournalEvent::Request);
        EXPECT_EQ(Bytes(entries[0].request.begin(), entries[0].request.end()), port.writes[0]);
        EXPECT_EQ(entries[1].event, c.event);
        EXPECT_EQ(entries[1].request, entries[0].request); // the request it answers
        EXPECT_LT(entries[0].seq, entries[1].seq);
        EXPECT_LE(entries[0].timeMs, entries[1].timeMs);
        if (c.event == JournalEvent::Reply) {
            EXPECT_EQ(entries[1].result, c.result);
        }
        EXPECT_EQ(Bytes(entries[1].bytes.begin(), entries[1].bytes.begin() + entries[1].length),
                  c.reply);
        JournalCounters counters = JournalCountersNow();
        EXPECT_EQ(counters.requests, 1u);
        EXPECT_EQ(c.counter(counters), 1u);
        // In words: the request, then its outcome.
        TrafficRow request = TrafficRowOf(entries[0]), outcome = TrafficRowOf(entries[1]);
        EXPECT_EQ(request.meaning, port.writes[0][1] == 3 ? "read 2748 ×26" : "write 2609 = 19660");
        EXPECT_EQ(request.direction, "→");
        EXPECT_EQ(outcome.direction, "←");
        EXPECT_EQ(outcome.meaning, c.words);
        bool accepted = c.event == JournalEvent::Reply && (c.result == 1 || c.result == -4);
        EXPECT_EQ(outcome.problem, !accepted);
        EXPECT_EQ(outcome.standingRead, accepted && port.writes[0][1] == 3);
        EXPECT_EQ(outcome.bytes, HexBytes(c.reply.data(), static_cast<int>(c.reply.size())));
    }
    // The write's value as the record held it, for "19660.6 sent as 19660".
    reset();
    write2609();
    RS232Send();
    EXPECT_DOUBLE_EQ(JournalSince(0).at(0).value, 19660.6);
}

TEST_F(Journal, LiveRateAndLastLiveReply) {
    JournalPortOpened("/dev/ttyTEST");
    long long opened = clock.now();
    std::vector<long long> accepted;
    for (int poll = 0; poll < 30; ++poll) {
        RS232Send();
        port.arrive(clock.now() + 30, liveReply(poll));
        for (int i = 0; i < 10 && TheLink().com_idle() == 0; ++i)
            cycle();
        accepted.push_back(JournalCountersNow().lastLiveReplyMs);
    }
    JournalCounters c = JournalCountersNow();
    EXPECT_EQ(c.liveReplies, 30u);
    EXPECT_EQ(c.openedMs, opened);
    EXPECT_EQ(c.lastLiveReplyMs, accepted.back());
    // The readings of the last 10 s, a second.
    long long now = clock.now();
    int inWindow = static_cast<int>(std::count_if(accepted.begin(), accepted.end(),
                                                  [&](long long t) { return t > now - 10000; }));
    EXPECT_NEAR(c.livePerSecond, inWindow / 10.0, 1e-9);
    // Right after the first readings, the rate counts from the first one.
    reset();
    JournalPortOpened("/dev/ttyTEST");
    long long reopened = clock.now();
    clock.advance(3000); // the table reads come first
    for (int poll = 0; poll < 4; ++poll) {
        RS232Send();
        port.arrive(clock.now() + 30, liveReply(poll));
        for (int i = 0; i < 10 && TheLink().com_idle() == 0; ++i)
            cycle();
    }
    c = JournalCountersNow();
    double sinceOpening = 4 / ((clock.now() - reopened) / 1000.0);
    EXPECT_GT(c.livePerSecond, 1.5); // about 2 a second: one reading every 500 ms
    EXPECT_GT(c.livePerSecond, 2 * sinceOpening);
    EXPECT_EQ(JournalLastReadMs(2748), c.lastLiveReplyMs);
    EXPECT_EQ(JournalLastReadMs(2548), -1);
}

TEST_F(Journal, KeepsItsNewestEntriesOnly) {
    for (int i = 0; i < 5000; ++i)
        JournalRequest(readRequest(2748, 26).data());
    std::vector<JournalEntry> kept = JournalSince(0);
    EXPECT_LT(kept.size(), 5000u);
    EXPECT_EQ(kept.back().seq, 5000u);
    EXPECT_EQ(kept.front().seq, 5000u - kept.size() + 1);
    EXPECT_EQ(JournalLast(3).size(), 3u);
    EXPECT_EQ(JournalCountersNow().requests, 5000u);
}

} // namespace
