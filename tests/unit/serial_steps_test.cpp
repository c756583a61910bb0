// The transmit and receive steps on a scripted port and a virtual clock, so the 200 ms
// frame end and the 2000 ms time-out are exact.
#include "journal/link_journal.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "support/link_test_access.h"
#include "support/scripted_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using SerialSteps = ScriptedLink;

TEST_F(SerialSteps, RequestPriority) {
    struct Case {
        const char *name;
        std::function<void()> arm;
        Bytes expected;
    };
    const Case cases[] = {
        {"nothing pending: the live-data poll", [] {}, readRequest(2748, 26)},
        {"a write goes before everything; the lowest table first",
         [] {
             dataItem5[3].value = 7;
             dataItem5[3].writeFlag = 1;
             dataItem2[4].value = -1.7; // integer part, 16 bits: 0xFFFF
             dataItem2[4].writeFlag = 1;
             dataItem1[0].readFlag = 1;
         },
         writeRequest(2572, 0xFFFF)},
        {"a table read goes before the poll, in table order",
         [] {
             dataItem6[0].readFlag = 1;
             dataItem3[0].readFlag = 1;
         },
         readRequest(2588, 16)},
        {"2.9 is written as 2",
         [] {
             dataItem4[1].value = 2.9;
             dataItem4[1].writeFlag = 1;
         },
         writeRequest(2609, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.arm();
        RS232Send();
        ASSERT_EQ(port.writes.size(), 1u);
        EXPECT_EQ(port.writes[0], c.expected);
        EXPECT_EQ(link.com_idle(), 0);
        EXPECT_EQ(LinkTestAccess::sendLampOn(link), 1);
        // A call while the reply is awaited sends nothing and keeps the lamp request.
        RS232Send();
        EXPECT_EQ(port.writes.size(), 1u);
        EXPECT_EQ(LinkTestAccess::sendLampOn(link), 1);
    }
    // Flags are cleared as the frames are built: the other write, then the read follow.
    reset();
    dataItem2[0].writeFlag = 1;
    dataItem5[0].writeFlag = 1;
    dataItem1[0].readFlag = 1;
    for (int i = 0; i < 3; ++i) {
        RS232Send();
        LinkTestAccess::setLineFree(link, true); // as if each reply had been decoded
    }
    ASSERT_EQ(port.writes.size(), 3u);
    EXPECT_EQ(port.writes[0][3], 2568 & 0xFF);
    EXPECT_EQ(port.writes[1][3], 2628 & 0xFF);
    EXPECT_EQ(port.writes[2], readRequest(2548, 15));
    EXPECT_EQ(dataItem1[0].readFlag, 0);
}

TEST_F(SerialSteps, ReplyInPiecesIsDecodedOnceAfterTheSilence) {
    RS232Send(); // live-data poll
    long long sent = clock.now();
    Bytes reply = liveReply(1000);
    port.arrive(sent + 20, Bytes(reply.begin(), reply.begin() + 20));
    port.arrive(sent + 70, Bytes(reply.begin() + 20, reply.begin() + 40));
    port.arrive(sent + 120, Bytes(reply.begin() + 40, reply.end()));
    std::vector<long long> decodedAt;
    int decodes = 0;
    for (int i = 0; i < 12; ++i) { // the loop's 100 ms rhythm
        dataItemOR[0].refreshFlag = 0;
        RS232Rec();
        if (dataItemOR[0].refreshFlag == 1) {
            ++decodes;
            decodedAt.push_back(clock.now());
            EXPECT_EQ(LinkTestAccess::receiveLampOn(link), 1); // an accepted read
            EXPECT_EQ(link.com_idle(), 1);
        }
        clock.advance(100);
    }
    ASSERT_EQ(decodes, 1);
    EXPECT_EQ(dataItemOR[0].value, 1000);
    EXPECT_EQ(dataItemOR[25].value, 1025);
    // The last piece is read at the poll 200 ms after sending; the frame ends on the third
    // or fourth empty poll after it, more than 200 ms of silence later.
    long long lastRead = sent + 200;
    EXPECT_GT(decodedAt[0] - lastRead, 200);
    EXPECT_LE(decodedAt[0] - lastRead, 400);
}

TEST_F(SerialSteps, OverlongReplyKeeps199Bytes) {
    RS232Send();
    int flushesBefore = port.inputFlushes;
    Bytes flood(250, 0xAB);
    port.arrive(clock.now(), flood);
    RS232Rec();
    EXPECT_EQ(link.receive_count(), 199);
    EXPECT_EQ(port.inputFlushes - flushesBefore, 51);
    for (int i = 0; i < 4 && link.com_idle() == 0; ++i) {
        clock.advance(100);
        RS232Rec();
    }
    EXPECT_EQ(link.receive_frame_length(), 199);
    EXPECT_EQ(link.com_idle(), 1); // decoded (and refused): the line is free again
    EXPECT_EQ(LinkTestAccess::receiveLampOn(link), 0);
}

TEST_F(SerialSteps, NoReplyFreesTheLineAfter2000ms) {
    RS232Send();
    long long sent = clock.now();
    long long freedAt = 0;
    for (int i = 0; i < 30 && !freedAt; ++i) {
        RS232Rec();
        if (link.com_idle() == 1)
            freedAt = clock.now();
        clock.advance(100);
    }
    EXPECT_GT(freedAt - sent, 2000);
    EXPECT_LE(freedAt - sent, 2100);
    port.writes.clear();
    RS232Send(); // the next request goes out in the following cycle
    EXPECT_EQ(port.writes.size(), 1u);
}

TEST_F(SerialSteps, ReceiveLampBlinkPattern) {
    std::string pattern;
    LinkTestAccess::setLineFree(link, false);
    for (int i = 0; i < 22; ++i) {
        LinkTestAccess::lightReceiveLamp(link);
        LinkTestAccess::restartTimeOut(link); // keep the time-out from running out meanwhile
        RS232Rec();
        pattern += led(PanelMain::LED_RECIEVE) ? '*' : '.';
    }
    EXPECT_EQ(pattern, "**........***........*");
}

// A read that fails, or a write the port takes only part of, marks the port closed and
// says so.
TEST_F(SerialSteps, AFailureOnThePortMarksItClosed) {
    struct Case {
        const char *what;
        std::function<void()> fail;
        const char *popup;
        int inputFlushes; // -1: not counted
    };
    const Case cases[] = {
        {"a read fails",
         [this] {
             RS232Send();
             port.failReads = 1;
             RS232Rec();
         },
         "Error|Com Read failed! ", -1},
        {"a write is cut short",
         [this] {
             port.shortWrites = 1;
             RS232Send();
         },
         "Error|Com write failed! ", 2}, // before the write, and after it failed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.fail();
        EXPECT_EQ(link.comConfigure_success_flag(), 0);
        if (c.inputFlushes >= 0) {
            EXPECT_EQ(port.inputFlushes, c.inputFlushes);
        }
        EXPECT_EQ(popups, std::vector<std::string>{c.popup});
    }
}

// A reply that completes in the very call in which its request times out: the line is
// given back once, after the reply is decoded against its own request. A keep-alive due
// at that moment finds the line still taken until then, so it can neither go out over
// the request being decoded nor get a second request out.
TEST_F(SerialSteps, TimeOutAndDecodeAreExclusive) {
    long long sent = clock.now();
    RS232Send(); // the live poll
    RS232Rec();  // its time-out starts now
    port.arrive(sent + 1700, liveReply(700));
    clock.advance(1700);
    RS232Rec(); // the whole reply is read
    clock.advance(50);
    RS232Rec();         // silence begins
    clock.advance(300); // 2050 ms after sending, 300 ms of silence: both fall due
    link.requestKeepAlive();
    EXPECT_FALSE(link.takeLine()) << "the line was free before the reply was decoded";
    RS232Rec();
    EXPECT_EQ(dataItemOR[0].value, 700); // decoded against the request it answers
    EXPECT_EQ(JournalLast(1).at(0).event, JournalEvent::Reply);
    EXPECT_EQ(LinkTestAccess::receiveLampOn(link), 1);
    EXPECT_EQ(link.com_idle(), 1);
    size_t before = port.writes.size();
    link.serveDuePasswords(); // now the keep-alive may go
    ASSERT_EQ(port.writes.size(), before + 1);
    EXPECT_EQ(port.writes.back(), writeRequest(5185, 0x5D00));
    EXPECT_EQ(link.com_idle(), 0);
}

// The controller is unlocked by the link, on the decoder's result for the password's
// echo, and by nothing else.
TEST_F(SerialSteps, OnlyThePasswordsEchoUnlocks) {
    struct Case {
        const char *name;
        Bytes echo;
        int unlocked;
    };
    Bytes spoiled = writeRequest(5185, 0x5D00);
    spoiled.back() ^= 0x55;
    const Case cases[] = {
        {"the password's echo", writeRequest(5185, 0x5D00), 1},
        {"its echo with a bad CRC", spoiled, 0},
        {"no echo at all", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        LinkTestAccess::setUnlocked(link, false);
        ASSERT_TRUE(link.takeLine()); // as every sender of the password does
        ASSERT_EQ(send_1frame(6, 5185, 0x5D00), 0);
        port.arrive(clock.now() + 20, c.echo);
        for (int i = 0; i < 25 && link.com_idle() == 0; ++i) {
            clock.advance(100);
            RS232Rec();
        }
        EXPECT_EQ(link.hci_commnication_enable_3421(), c.unlocked);
    }
    // An ordinary write's echo leaves a locked controller locked.
    reset();
    LinkTestAccess::setUnlocked(link, false);
    dataItem4[1].value = 3;
    dataItem4[1].writeFlag = 1;
    RS232Send();
    port.arrive(clock.now() + 20, writeRequest(2609, 3));
    for (int i = 0; i < 6; ++i) {
        clock.advance(100);
        RS232Rec();
    }
    EXPECT_EQ(JournalLast(1).at(0).result, UNPACK_WRITE_ECHOED);
    EXPECT_EQ(link.hci_commnication_enable_3421(), 0);
}

// dataItem1 and dataItem6 both have 15 registers: the reply to one, arriving after its
// time-out, would pass for the reply to the other. What waits in the input queue is
// dropped before the next request goes out, so each table gets its own values.
TEST_F(SerialSteps, LateReplyIsNeverTakenForTheNextOne) {
    dataItem1[0].readFlag = 1;
    dataItem6[0].readFlag = 1;
    long long start = clock.now();
    auto ramp = [](int from) {
        std::vector<int> words;
        for (int i = 0; i < 15; ++i)
            words.push_back(from + i);
        return readReply(words);
    };
    port.arrive(start + 2150, ramp(111)); // dataItem1's reply, 150 ms after its time-out
    port.arrive(start + 2300, ramp(600)); // dataItem6's own reply
    for (int i = 0; i < 30; ++i)
        cycle();
    ASSERT_EQ(port.writes.size(), 3u); // dataItem1, dataItem6, then the live poll
    EXPECT_EQ(port.writes[0], readRequest(2548, 15));
    EXPECT_EQ(port.writes[1], readRequest(2648, 15));
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(dataItem6[i].value, 600 + i) << i;
        EXPECT_EQ(dataItem1[i].value, i) << i; // still its start value
    }
}

// A reply in which the line reported a parity error is spoiled, whatever its CRC says; the
// next one is taken again.
TEST_F(SerialSteps, ParityErrorSpoilsTheReply) {
    for (int reply = 0; reply < 2; ++reply) {
        SCOPED_TRACE(reply == 0 ? "with a parity error" : "the next, sound");
        RS232Send();
        port.arrive(clock.now() + 50, liveReply(300 + reply));
        if (reply == 0)
            port.parityErrorCount = 1;
        for (int i = 0; i < 8 && link.com_idle() == 0; ++i) {
            clock.advance(100);
            RS232Rec();
        }
        EXPECT_EQ(link.com_idle(), 1);
        EXPECT_EQ(dataItemOR[0].value, reply == 0 ? 0 : 301);
        EXPECT_EQ(LinkTestAccess::receiveLampOn(link), reply == 0 ? 0 : 1);
    }
}

// The fast rhythm on the virtual clock: the loop's own steps (send, receive, wait on the
// port) until the line is free again.
class FastSerialSteps : public ScriptedLink {
  protected:
    void SetUp() override {
        ScriptedLink::SetUp();
        armFast();
    }
    void armFast() {
        SetFastLiveData(true); // on 19200 8O1: a 3.5-character gap of about 2 ms
        LinkTestAccess::setUnlocked(link, true);
        LinkTestAccess::markOpen(link, link.active_comselect());
    }

    struct Outcome {
        long long endedAfterMs = -1; // from the request to the line's release
        int passes = 0;
        JournalEntry last; // the reply or the time-out
    };

    // Sends the live poll, lets the pieces arrive (ms after sending), runs the loop.
    Outcome exchange(const std::vector<std::pair<int, Bytes>> &pieces) {
        RS232Send();
        long long sent = clock.now();
        for (const auto &[afterMs, bytes] : pieces)
            port.arrive(sent + afterMs, bytes);
        Outcome outcome;
        while (outcome.passes < 500) {
            ++outcome.passes;
            RS232Rec();
            if (link.com_idle() == 1)
                break;
            link.waitForTheLine();
        }
        outcome.endedAfterMs = clock.now() - sent;
        outcome.last = JournalLast(1).at(0);
        return outcome;
    }
};

TEST_F(FastSerialSteps, RepliesEndAsSoonAsTheyAreWhole) {
    Bytes reply = liveReply(900);
    Bytes strays = reply;
    strays.insert(strays.end(), {0xFF, 0x00, 0x13});
    Bytes foreign = reply;
    foreign[0] = 2;
    foreign = withCrc(Bytes(foreign.begin(), foreign.end() - 2));
    auto piece = [&](size_t from, size_t to) {
        return Bytes(reply.begin() + from, reply.begin() + to);
    };
    struct Case {
        const char *name;
        std::vector<std::pair<int, Bytes>> pieces;
        long long minMs, maxMs; // when the line is free again
        JournalEvent event;
        int result;
        int length;
    };
    const Case cases[] = {
        {"a whole reply: decoded on arrival, no silence waited for",
         {{40, reply}},
         40,
         40,
         JournalEvent::Reply,
         UNPACK_READ_STORED,
         57},
        {"an exception reply: 5 bytes are whole",
         {{12, withCrc({0x01, 0x83, 0x02})}},
         12,
         12,
         JournalEvent::Reply,
         UNPACK_ILLEGAL_ADDRESS,
         5},
        {"a reply in pieces 50 ms apart: whole with the last",
         {{20, piece(0, 20)}, {70, piece(20, 40)}, {120, piece(40, 57)}},
         120,
         120,
         JournalEvent::Reply,
         UNPACK_READ_STORED,
         57},
        {"a short reply that falls silent: ended by the 200 ms silence, long before the "
         "time-out",
         {{20, piece(0, 30)}},
         221,
         240,
         JournalEvent::Reply,
         UNPACK_BAD_CRC,
         30},
        {"a reply followed by stray bytes: the reply is taken, the strays dropped",
         {{40, strays}},
         40,
         40,
         JournalEvent::Reply,
         UNPACK_READ_STORED,
         57},
        {"the same length from another slave: whole at once, and refused",
         {{40, foreign}},
         40,
         40,
         JournalEvent::Reply,
         UNPACK_OTHER_SLAVE,
         57},
        {"bytes whose length nothing implies: ended by a 3.5-character silence",
         {{30, withCrc({0x01, 0x10, 0x0A, 0xBC})}},
         32,
         33,
         JournalEvent::Reply,
         UNPACK_OTHER_FUNCTION,
         6},
        {"nothing at all: given up once the time-out fitted to the line runs out (the "
         "request's 4.6 ms on the line and the shortest margin, 100 ms)",
         {},
         105,
         106,
         JournalEvent::TimeOut,
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        armFast();
        Outcome o = exchange(c.pieces);
        EXPECT_GE(o.endedAfterMs, c.minMs);
        EXPECT_LE(o.endedAfterMs, c.maxMs);
        EXPECT_EQ(o.last.event, c.event);
        EXPECT_EQ(o.last.length, c.length);
        if (c.event == JournalEvent::Reply) {
            EXPECT_EQ(o.last.result, c.result);
        }
        EXPECT_EQ(dataItemOR[0].value, c.result == UNPACK_READ_STORED ? 900 : 0);
        // The loop waits on the port between its steps: a few passes, never a busy loop.
        EXPECT_LE(o.passes, 2 + o.endedAfterMs / 10);
    }
}

// The next request follows the decoded reply as soon as the frame gap has passed (on the
// virtual clock, its 2.006 ms rounded up to whole milliseconds), with the strays of the
// last one dropped before it; the lamps keep their 100 ms pace however fast the passes
// come.
TEST_F(FastSerialSteps, NextRequestFollowsAtOnceAndTheLampsKeepTheirPace) {
    Bytes first = liveReply(10);
    first.push_back(0x55); // a stray byte behind it
    exchange({{40, first}});
    long long decoded = clock.now();
    port.writes.clear();
    Outcome second = exchange({{40, liveReply(20)}});
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_GE(port.writeTimes.back(), decoded + 2);
    EXPECT_LE(port.writeTimes.back(), decoded + 3);
    EXPECT_EQ(second.last.result, UNPACK_READ_STORED);
    EXPECT_EQ(dataItemOR[0].value, 20);

    clock.advance(100); // a blink step is due now
    LinkTestAccess::setReceivePhase(link, 0);
    for (int i = 0; i < 40; ++i) { // 40 passes 10 ms apart: 4 blink steps
        LinkTestAccess::lightReceiveLamp(link);
        LinkTestAccess::setLineFree(link, false);
        LinkTestAccess::restartTimeOut(link);
        RS232Rec();
        clock.advance(10);
    }
    EXPECT_EQ(LinkTestAccess::receivePhase(link), 4);
}

} // namespace
