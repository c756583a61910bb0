// The status bar's texts, worked out headless: the link's state in each situation, the
// fault summary, and what became of a parameter write, named by its label and unit.
#include "serial/link.h"
#include "support/link_test_access.h"
#include "support/scripted_link.h"
#include "tools/common/catalogue.h"
#include "tools/link/link_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The texts are worked out at a fixed time of 20000 ms, so ages follow from the counters: a port
// opened at 10000 ms with no reading gives "No answer for 10 s", and a last reading at 16000 ms
// gives "4 s".
TEST(LinkStatusTexts, EachStateOfTheLink) {
    // Counters of a port opened at 10000 ms that has had no live reply yet; live adds a reading 1
    // s old, at a rate the text rounds to one decimal (1.83 to 1.8).
    JournalCounters opened;
    opened.openedMs = 10000;
    JournalCounters live = opened;
    live.lastLiveReplyMs = 19000;
    live.livePerSecond = 1.83;
    // refusal goes into the facts as the last refusal seen; live is whether the state should count
    // as live.
    struct Case {
        PortStatus port;
        bool password;
        JournalCounters counters;
        int refusal;
        const char *text;
        bool live;
    };
    const Case cases[] = {
        {PortStatus::Closed, true, live, 0, "Port closed", false},
        {PortStatus::Lost, true, live, 0, "Port lost — waiting for the adapter to return", false},
        {PortStatus::Reopening, false, live, 0, "Adapter back — opening the port again", false},
        {PortStatus::Open, false, opened, 0, "Waiting for the controller to accept the password",
         false},
        {PortStatus::Open, true, live, 0, "Live — 1.8 readings/s", true},
        {PortStatus::Open, false,
         [&] {
             JournalCounters c = opened;
             c.timeOutsSinceOpening = 3; // the password is not answered either
             return c;
         }(),
         0, "No answer for 10 s · 3 time-outs", false},
        {PortStatus::Open, true,
         [&] {
             JournalCounters c = live;
             // 4 refused of 12 recent replies is shown as "1 in 3", and -6 is named as exception
             // 2.
             c.recentReplies = 12;
             c.recentRefused = 4;
             c.recentRefusal = -6;
             return c;
         }(),
         0, "Live — 1.8 readings/s · 1 in 3 replies refused: exception 2", true},
        {PortStatus::Open, true,
         [&] {
             JournalCounters c = live;
             // 1 refused in 10 with result -3 is called spoiled rather than refused, since -3
             // stands for a CRC error or an incomplete reply.
             c.recentReplies = 10;
             c.recentRefused = 1;
             c.recentRefusal = -3;
             return c;
         }(),
         0, "Live — 1.8 readings/s · 1 in 10 replies spoiled: CRC error or incomplete reply", true},
        {PortStatus::Open, true, opened, 0, "No answer for 10 s", false}, // none since opening
        {PortStatus::Open, true,
         [&] {
             JournalCounters c = live;
             // The last reading is 4 s old but another reply was accepted 0.5 s ago, so the link
             // is busy with tables rather than silent, and not live.
             c.lastLiveReplyMs = 16000;
             c.lastAcceptedMs = 19500; // a parameter table's reply
             return c;
         }(),
         0, "Live — reading the parameter tables", false},
        {PortStatus::Open, true,
         [&] {
             JournalCounters c = live;
             c.lastLiveReplyMs = 16000;
             c.timeOutsSinceOpening = 1;
             return c;
         }(),
         0, "No answer for 4 s · 1 time-out", false},
        {PortStatus::Open, true,
         [&] {
             // With no time-outs, the last refusal (-8, exception 4) explains the 4 s without a
             // valid answer.
             JournalCounters c = live;
             c.lastLiveReplyMs = 16000;
             return c;
         }(),
         -8, "No valid answer for 4 s — exception 4: slave device failure", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        LinkFacts facts;
        facts.nowMs = 20000;
        facts.port = c.port;
        facts.passwordAccepted = c.password;
        facts.counters = c.counters;
        facts.lastRefusal = c.refusal;
        LinkState state = DescribeLink(facts);
        EXPECT_EQ(state.text, c.text);
        EXPECT_EQ(state.live, c.live);
    }
    // A reading 2.5 s old is still live; older is not.
    LinkFacts facts;
    facts.port = PortStatus::Open;
    facts.passwordAccepted = true;
    facts.counters = live;
    // The staleness boundary is inclusive: exactly LIVE_STALE_AFTER_MS after the reading is live,
    // one millisecond more is not.
    facts.nowMs = 19000 + LIVE_STALE_AFTER_MS;
    EXPECT_TRUE(DescribeLink(facts).live);
    facts.nowMs += 1;
    EXPECT_FALSE(DescribeLink(facts).live);
}

TEST(LinkStatusTexts, PortAndFaults) {
    EXPECT_EQ(PortText("/dev/ttyUSB0", "FT232R USB UART", false), "/dev/ttyUSB0 — FT232R USB UART");
    EXPECT_EQ(PortText("/dev/pts/3", "", true), "simulator (demo)");
    // FirstFaultRow gives 0 when no bit is set.
    int none[3] = {0, 0, 0};
    EXPECT_EQ(FaultSummary(none), "no faults");
    EXPECT_EQ(FirstFaultRow(none), 0);
    // 0x1002 sets two bits of word 1, so two faults are named.
    int two[3] = {0x1002, 0, 0};
    EXPECT_EQ(FaultSummary(two), "2 faults: overVolt, hall fault");
    // Rows are numbered from 1, sixteen to a word: word 3, bit 15 gives 2 × 16 + 15 + 1 = 48. The
    // same rule puts bits 0 and 3 of word 1 at rows 1 and 4, and bit 5 of word 2 at row 22.
    int reserved[3] = {0, 0, -32768}; // bit 15 of word 3, arrived as a negative number
    EXPECT_EQ(FaultSummary(reserved), "1 fault: row 48 (resvd)");
    EXPECT_EQ(FirstFaultRow(reserved), 48);
    // Reserved is the list's own word for a row, not a guess from its text: row 4
    // "resved" and row 22 "resvd" are, row 1 "mosfet Fault" is not.
    int mixed[3] = {0x0009, 0x0020, 0};
    EXPECT_EQ(FaultSummary(mixed), "3 faults: mosfet Fault, row 4 (resved), row 22 (resvd)");
}

// A write's outcome, as the status bar reports it, against scripted replies.
using WriteOutcome = ScriptedLink;

TEST_F(WriteOutcome, NamedByItsLabelAndUnit) {
    struct Case {
        DataItem *record;
        double entered; // in the record's raw units, as an "OK" stores it
        std::function<Bytes(const Bytes &request)> reply;
        const char *report;
    };
    // A write's normal reply is its own echo; refuse answers exception 3 to function 6; silence
    // sends nothing, so the request times out.
    auto echo = [](const Bytes &request) { return request; };
    auto refuse = [](const Bytes &) { return withCrc({0x01, 0x86, 0x03}); };
    auto silence = [](const Bytes &) { return Bytes(); };
    // Each value is entered in raw units, so 3 × 32767 / 5 reads back as 3.00 V. A fraction goes
    // out cut to a whole number (43.9 as 43, or 3.5 as 3, which the label shows as 0.35 and 0.3).
    const Case cases[] = {
        {&dataItem4[1], 3 * 32767.0 / 5, echo, "Throttle max volt = 3.00 V written"},
        {&dataItem1[2], 2, refuse, "Over volt: refused by the controller (illegal data value)"},
        {&dataItem1[1], 43, silence, "Lack volt: no answer"},
        {&dataItem1[1], 43.9, echo, "Lack volt: 43.9 sent as 43"},
        {&dataItem3[15], 3.5, echo, "Guard ph current coeff 0~1.0: 0.35 sent as 0.3"},
        {&dataItem3[5], 1, echo, "Cruise = 1 written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        reset();
        WriteReport report;
        c.record->value = c.entered;
        c.record->writeFlag = 1;
        // rfind at position 0 tests only the prefix, because the rest of the text names the write.
        EXPECT_EQ(report.pending(true).rfind("1 write waits for the controller: ", 0), 0u);
        RS232Send();
        // Between the send and the reply, the report must already show the write as awaiting its
        // answer.
        report.update();
        EXPECT_NE(report.lastWrite().find("waiting for the answer"), std::string::npos);
        port.arrive(clock.now() + 30, c.reply(port.writes.back()));
        // Cycles until the link is idle again, capped at 30 passes so a stuck exchange cannot hang
        // the test.
        for (int i = 0; i < 30 && TheLink().com_idle() == 0; ++i)
            cycle();
        report.update();
        EXPECT_EQ(report.lastWrite(), c.report);
    }
}

TEST_F(WriteOutcome, AWriteWaitingForThePort) {
    // With the link marked closed, pending(false) names the COMMUNICATION panel as the way to open
    // a port.
    LinkTestAccess::markClosed(TheLink());
    dataItem1[2].value = 2;
    dataItem1[2].writeFlag = 1;
    WriteReport report;
    EXPECT_EQ(report.pending(false),
              "1 write waits for a port to be opened (COMMUNICATION): Over volt = 2.00 V");
    // A second flagged write changes the count and makes the text plural.
    dataItem4[1].value = 19660;
    dataItem4[1].writeFlag = 1;
    EXPECT_EQ(
        report.pending(false).rfind("2 writes wait for a port to be opened (COMMUNICATION): ", 0),
        0u);
}

} // namespace
