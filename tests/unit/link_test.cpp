// The link on a scripted port and a virtual clock: the loop run as the communication
// thread runs it (in either rhythm) against a scripted controller, for the keep-alive,
// the frame silence, the back-off, a slow bus turnaround and the request queue.
#include "app/page_timers.h"
#include "engine/ems.h"
#include "serial/fast_live_data.h"
#include "support/link_test_access.h"
#include "support/scripted_link.h"
#include "tools/cli/command_line.h"
#include "tools/link/link_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The controller behind the scripted port: every request written gets its answer
// answerAfterMs later (a read: its words; a write: its echo), unless answer says
// otherwise. It can lose requests begun within turnaroundMs of its last reply.
class ScriptedController {
  public:
    ScriptedController(ScriptedPort &port, VirtualClock &clock) : port_(port), clock_(clock) {}

    // Replaces the usual answer: return {} to leave a request unanswered.
    std::function<Bytes(const Bytes &request)> answer = [](const Bytes &request) {
        if (request[1] == 6)
            return request;
        return readReply(std::vector<int>(request[5], 7));
    };
    int answerAfterMs = 5;
    int turnaroundMs = 0;
    int dropEvery = 0;                 // every Nth reply lost on the way back; 0: none
    int lost = 0;                      // requests lost within the turnaround
    std::vector<long long> silencesMs; // before each request, since the last reply

    // Answers the requests written since the last call.
    void serve() {
        for (; served_ < port_.writes.size(); ++served_) {
            long long at = port_.writeTimes[served_];
            if (lastReplyMs_ >= 0)
                silencesMs.push_back(at - lastReplyMs_);
            if (lastReplyMs_ >= 0 && at - lastReplyMs_ < turnaroundMs) {
                ++lost;
                continue;
            }
            Bytes reply = answer(port_.writes[served_]);
            if (reply.empty() || (dropEvery > 0 && ++replies_ % dropEvery == 0))
                continue;
            lastReplyMs_ = at + answerAfterMs;
            port_.arrive(lastReplyMs_, reply);
        }
    }
    // A fresh start, for a fresh port.
    void restart() {
        served_ = 0;
        lastReplyMs_ = -1;
        lost = 0;
        replies_ = 0;
        dropEvery = 0;
        silencesMs.clear();
    }

  private:
    ScriptedPort &port_;
    VirtualClock &clock_;
    size_t served_ = 0;
    long long lastReplyMs_ = -1;
    int replies_ = 0;
};

class LinkOnTheLine : public ScriptedLink {
  protected:
    void reset() {
        ScriptedLink::reset();
        controller.restart();
    }
    // The communication thread's loop for ms of virtual time; the UI's keep-alive timers
    // tick as the window's do if timers is set.
    void run(long long ms, bool timers) {
        long long end = clock.now() + ms;
        long long nextTenSeconds = clock.now() + 10000;
        while (clock.now() < end) {
            if (timers && clock.now() >= nextTenSeconds) {
                FireCtrlEvent(panelMain, PanelMain::TIMER_CMPW, EVENT_TIMER_TICK);
                nextTenSeconds += 10000;
            }
            if (timers)
                FireCtrlEvent(panelMain, PanelMain::TIMER_CMPW_RT, EVENT_TIMER_TICK);
            RS232COMThreadPass();
            controller.serve();
            if (FastLiveData())
                link.waitForTheLine();
            else
                link.rest(100);
            controller.serve();
        }
    }
    std::vector<long long> passwordWrites() const {
        std::vector<long long> at;
        for (size_t i = 0; i < port.writes.size(); ++i)
            if (port.writes[i] == writeRequest(5185, 0x5D00))
                at.push_back(port.writeTimes[i]);
        return at;
    }
    int liveReads() const {
        return static_cast<int>(
            std::count(port.writes.begin(), port.writes.end(), readRequest(2748, 26)));
    }

    ScriptedController controller{port, clock};
};

// The password goes out every 10 s in every rhythm: driven by the window's timers, or by
// the link itself where there are none (the command-line jobs). With fast live data the
// line is never free for long, and it still takes the next free slot; there, where the
// timers started after the opening (as here), the link sends it ahead of them rather than
// more than 10.5 s after the last, and the timers' next request is the one it stood for.
TEST_F(LinkOnTheLine, KeepAliveEveryTenSecondsInEveryRhythm) {
    struct Case {
        const char *name;
        bool fast;
        bool timers; // else: the link's own period
        int minLiveReads;
    };
    const Case cases[] = {
        {"default rhythm, the window's timers", false, true, 50},
        {"fast live data, the window's timers", true, true, 600},
        {"fast live data, a job's own period", true, false, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SetFastLiveData(c.fast);
        SetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW, ATTR_ENABLED, 1);
        if (!c.timers)
            link.setKeepAlivePeriod(10000);
        long long start = clock.now();
        long long opening = LinkTestAccess::lastPasswordMs(link); // before the timers started
        run(35000, c.timers);
        std::vector<long long> at = passwordWrites();
        ASSERT_EQ(at.size(), 3u);
        long long ahead = c.fast ? 500 : 1;
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_GE(at[i] - start, 10000 * static_cast<long long>(i + 1) - ahead);
            EXPECT_LE(at[i] - start, 10000 * static_cast<long long>(i + 1) + 1000);
        }
        if (c.fast) {
            EXPECT_LE(at[0] - opening, 10500);
            for (size_t i = 1; i < at.size(); ++i)
                EXPECT_LE(at[i] - at[i - 1], 10500);
        }
        EXPECT_GE(liveReads(), c.minLiveReads);
        EXPECT_EQ(JournalCountersNow().timeOuts, 0u);
    }
}

// No request starts less than 3.5 characters after the last byte on the line; with fast
// live data the next one follows as soon as that silence has passed.
TEST_F(LinkOnTheLine, FastLiveDataKeepsTheFrameSilence) {
    SetFastLiveData(true);
    run(3000, false);
    ASSERT_FALSE(controller.silencesMs.empty());
    // 2.006 ms, in whole milliseconds of the virtual clock.
    EXPECT_EQ(*std::min_element(controller.silencesMs.begin(), controller.silencesMs.end()), 3);
    EXPECT_GE(liveReads(), 250); // one exchange of 8 ms: the silence, not more, between
}

// A controller refusing every live read: the same request waits 100 ms after each
// refusal, so it costs about ten requests a second. One that never answers costs no more:
// each time-out (fitted to the line, 100 ms at the shortest, doubling while nothing comes
// back, up to 2 s) has already kept the line quiet longer than the back-off.
TEST_F(LinkOnTheLine, BackOffAfterRefusalsAndTimeOuts) {
    struct Case {
        const char *name;
        Bytes reply; // to every live read; {} none at all
        int maxRequests;
    };
    const Case cases[] = {
        {"exception 4 to every read", withCrc({0x01, 0x83, 0x04}), 105},
        // 0.1, 0.2, 0.4, 0.8, 1.6 s, then 2 s time-outs; the password, which this one
        // answers, takes the time-out back to its shortest.
        {"no answer at all", {}, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SetFastLiveData(true);
        controller.answer = [&](const Bytes &request) {
            return request[1] == 3 ? c.reply : request;
        };
        run(10000, false);
        EXPECT_LE(liveReads(), c.maxRequests);
        EXPECT_GE(liveReads(), c.maxRequests / 2);
        for (size_t i = 1; i < port.writes.size(); ++i) {
            if (port.writes[i] == port.writes[i - 1]) {
                EXPECT_GE(port.writeTimes[i] - port.writeTimes[i - 1], 100) << i;
            }
        }
    }
}

// A controller slow to turn the bus round loses requests that start within 20 ms of its
// reply. The link learns the longer silence from the first few it leaves unanswered, or
// keeps it from the start when told (--turnaround).
TEST_F(LinkOnTheLine, SlowBusTurnaroundIsLearnedOrKeptWhenTold) {
    struct Case {
        const char *name;
        int toldMs;
        unsigned maxTimeOuts;
    };
    const Case cases[] = {{"learned", 0, 3}, {"told", 20, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SetFastLiveData(true);
        SetLineTurnaroundMs(c.toldMs);
        controller.turnaroundMs = 20;
        run(20000, false);
        EXPECT_LE(JournalCountersNow().timeOuts, c.maxTimeOuts);
        EXPECT_EQ(static_cast<unsigned>(controller.lost), JournalCountersNow().timeOuts);
        EXPECT_GE(link.frameGapUs(), 20000);
        // After the learning, the readings come at the pace the controller allows.
        EXPECT_GE(liveReads(), 400);
    }
}

// Where we set the rhythm (fast live data, the jobs) a table read or a parameter write
// without an answer goes out again, up to three tries, then is given up and the journal
// says so. In the default rhythm it is not sent again, as the system specifies.
TEST_F(LinkOnTheLine, LostRequestsTriedAgainWhereWeSetTheRhythm) {
    enum class Rhythm { Default, Fast, Jobs };
    struct Case {
        const char *name;
        Rhythm rhythm;
        bool write;     // else a read of the table at 2588
        int unanswered; // its first tries left unanswered
        int tries;      // how often it goes out
        bool answered;  // in the end
        const char *gaveUp;
    };
    const Case cases[] = {
        {"fast: a table read answered at its second try", Rhythm::Fast, false, 1, 2, true, ""},
        {"fast: a write echoed at its third try", Rhythm::Fast, true, 2, 3, true, ""},
        {"a job: a table read answered at its second try", Rhythm::Jobs, false, 1, 2, true, ""},
        {"fast: a table read never answered", Rhythm::Fast, false, 9, 3, false,
         "not read: no answer after 3 tries"},
        {"fast: a write never echoed", Rhythm::Fast, true, 9, 3, false,
         "not written: no answer after 3 tries"},
        {"default: a table read left unanswered is not sent again", Rhythm::Default, false, 1, 1,
         false, ""},
        {"default: a write left unanswered is not sent again", Rhythm::Default, true, 1, 1, false,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SetFastLiveData(c.rhythm == Rhythm::Fast);
        SetJobsRhythm(c.rhythm == Rhythm::Jobs);
        Bytes target = c.write ? writeRequest(2609, 1234) : readRequest(2588, 16);
        int asked = 0;
        controller.answer = [&](const Bytes &request) -> Bytes {
            if (request == target && ++asked <= c.unanswered)
                return {};
            return request[1] == 6 ? request : readReply(std::vector<int>(request[5], 7));
        };
        if (c.write) {
            dataItem4[1].value = 1234;
            dataItem4[1].writeFlag = 1;
        } else {
            dataItem3[0].readFlag = 1;
        }
        run(10000, false);
        EXPECT_EQ(std::count(port.writes.begin(), port.writes.end(), target), c.tries);
        bool answered = false;
        std::string gaveUp;
        for (const JournalEntry &e : JournalSince(0)) {
            Bytes request(e.request.begin(), e.request.end());
            answered = answered || (e.event == JournalEvent::Reply && request == target &&
                                    IsAcceptedResult(e.result));
            if (e.event == JournalEvent::GaveUp && request == target)
                gaveUp = e.text;
        }
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(gaveUp, c.gaveUp);
        EXPECT_EQ(dataItem3[0].value, !c.write && c.answered ? 7 : 0);
    }
}

// No write is repeated on another opening of the port: one whose echo was pending when the
// port was lost is not sent again once the port is back.
TEST_F(LinkOnTheLine, AWriteIsNeverRepeatedOnAnotherOpening) {
    SetFastLiveData(true);
    Bytes write = writeRequest(2609, 1234);
    controller.answer = [&](const Bytes &request) -> Bytes {
        if (request == write)
            return {};
        return request[1] == 6 ? request : readReply(std::vector<int>(request[5], 7));
    };
    dataItem4[1].value = 1234;
    dataItem4[1].writeFlag = 1;
    run(20, false); // on the line, its echo awaited
    ASSERT_EQ(std::count(port.writes.begin(), port.writes.end(), write), 1);
    port.failReads = 1;
    run(20, false);
    ASSERT_EQ(link.portState(), Link::PortState::Lost);
    LineSettings settings;
    settings.port = 2;
    ASSERT_TRUE(link.open(settings).ok());
    controller.restart();
    run(3000, false);
    EXPECT_EQ(std::count(port.writes.begin(), port.writes.end(), write), 1);
    EXPECT_EQ(dataItem4[1].writeFlag, 0);
}

// Every third reply lost. Where we set the rhythm the readings keep coming (a loss costs
// the fitted time-out, about 100 ms, not 2 s) and the password is never more than 10.5 s
// after the last; in the default rhythm it is at most one time-out and one tick late, as
// the system specifies.
TEST_F(LinkOnTheLine, KeepAliveOnTimeUnderLoss) {
    struct Case {
        const char *name;
        bool fast;
        bool timers; // else: a job's own period
        long long maxApartMs;
        double minReadingsPerSecond;
    };
    const Case cases[] = {
        {"default rhythm, the window's timers", false, true, 12100, 0.5},
        {"fast live data, the window's timers", true, true, 10500, 8},
        {"fast live data, a job's own period", true, false, 10500, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SetFastLiveData(c.fast);
        SetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW, ATTR_ENABLED, 1);
        if (!c.timers)
            link.setKeepAlivePeriod(10000);
        controller.dropEvery = 3;
        long long opening = LinkTestAccess::lastPasswordMs(link);
        run(60000, c.timers);
        std::vector<long long> at = passwordWrites();
        at.insert(at.begin(), opening);
        ASSERT_GE(at.size(), 6u);
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_LE(at[i] - at[i - 1], c.maxApartMs) << "password " << i;
        EXPECT_GE(liveReads() / 60.0, c.minReadingsPerSecond);
        EXPECT_GT(JournalCountersNow().timeOuts, 0u);
    }
}

// Requests queued by the tools: served after the pending writes and before the table
// reads, each with its typed outcome.
TEST_F(LinkOnTheLine, QueuedRequestsInOrderWithTheirOutcomes) {
    controller.answer = [](const Bytes &request) -> Bytes {
        if (request[2] == 0x0A && request[3] == 0x1E) // 2590: refused
            return withCrc({0x01, 0x86, 0x03});
        if (request[2] == 0x0A && request[3] == 0x1F) // 2591: no answer
            return {};
        return request[1] == 6 ? request : readReply(std::vector<int>(request[5], 7));
    };
    dataItem3[0].readFlag = 1;
    RequestTicket read = link.submit(LinkRequest::read(2608, 6));
    RequestTicket refused = link.submit(LinkRequest::write(2590, 5));
    RequestTicket silent = link.submit(LinkRequest::write(2591, 5));
    dataItem5[2].value = 9;
    dataItem5[2].writeFlag = 1;
    run(9000, false);
    ASSERT_GE(port.writes.size(), 7u);
    EXPECT_EQ(port.writes[0], writeRequest(2630, 9)); // the "OK" first
    EXPECT_EQ(port.writes[1], readRequest(2608, 6));  // then the queue, in order
    EXPECT_EQ(port.writes[2], writeRequest(2590, 5));
    for (int i = 3; i < 6; ++i) // unanswered: tried three times (2 s time-outs) in all
        EXPECT_EQ(port.writes[static_cast<size_t>(i)], writeRequest(2591, 5));
    EXPECT_EQ(port.writes[6], readRequest(2588, 16)); // then the table read
    struct Expect {
        RequestTicket ticket;
        OutcomeReason reason;
        const char *text;
    };
    for (const Expect &e :
         {Expect{read, OutcomeReason::Accepted, "read"},
          Expect{refused, OutcomeReason::Refused, "refused by the controller (illegal data value)"},
          Expect{silent, OutcomeReason::NoAnswer, "no answer after 3 tries"}}) {
        std::optional<RequestOutcome> o = link.takeOutcome(e.ticket);
        ASSERT_TRUE(o) << e.text;
        EXPECT_EQ(o->reason, e.reason);
        EXPECT_EQ(o->text, e.text);
        EXPECT_FALSE(link.takeOutcome(e.ticket)) << "an outcome is taken once";
    }
    EXPECT_EQ(dataItem4[0].value, 7); // the queued read stored its table

    // Queued while the port is lost: never sent, and said so. Asked with the port
    // closed: refused at once.
    RS232Send(); // the line is busy now (a live poll, if it was not already)
    RequestTicket waiting = link.submit(LinkRequest::write(2592, 1));
    port.failReads = 1;
    RS232Rec(); // and its read fails: the port is lost
    ASSERT_EQ(link.comConfigure_success_flag(), 0);
    std::optional<RequestOutcome> o = link.takeOutcome(waiting);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->reason, OutcomeReason::NotSent);
    EXPECT_EQ(o->text, "not sent: the port was lost");
    o = link.takeOutcome(link.submit(LinkRequest::read(2548, 15)));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->text, "not sent: the port is not open");
}

// The fields the decoder does not look at (a read's byte count, a write's echo) are held to
// the request where the tools set the rules: their own requests, and fast live data. A
// reply that disagrees is spoiled there and nothing of it stored; the system's own poll in
// its own rhythm takes it as specified, and the journal says what disagreed.
TEST_F(LinkOnTheLine, RepliesHeldToTheirRequestsWhereTheToolsSetTheRules) {
    controller.answer = [](const Bytes &request) -> Bytes {
        if (request[1] == 6) // the echo of another value
            return writeRequest(request[2] << 8 | request[3], 1234);
        std::vector<int> words(request[5], 7);
        return readReply(words, 2 * request[5] + 2);
    };
    RequestTicket read = link.submit(LinkRequest::read(2608, 6));
    RequestTicket write = link.submit(LinkRequest::write(2590, 1));
    run(5000, false); // each tried three times, each reply ended by 200 ms of silence
    struct Expect {
        RequestTicket ticket;
        const char *text;
    };
    for (const Expect &e :
         {Expect{read, "the answer was spoiled (byte count differs from the registers asked for) "
                       "after 3 tries"},
          Expect{write, "the answer was spoiled (write echo differs from the request) after 3 "
                        "tries"}}) {
        std::optional<RequestOutcome> o = link.takeOutcome(e.ticket);
        ASSERT_TRUE(o) << e.text;
        EXPECT_EQ(o->reason, OutcomeReason::Spoiled);
        EXPECT_EQ(o->text, e.text);
    }
    EXPECT_EQ(dataItem4[0].value, 0) << "nothing of a spoiled reply is stored";
    EXPECT_EQ(dataItemOR[0].value, 7) << "the system's own poll takes it as specified";
    JournalEntry reply;
    ASSERT_TRUE(JournalLatest(JournalEvent::Reply, &reply));
    EXPECT_EQ(reply.result, UNPACK_READ_STORED);
    EXPECT_EQ(reply.disagrees, REPLY_BYTE_COUNT_WRONG);

    reset();
    SetFastLiveData(true);
    dataItemOR[0].value = 0;
    run(500, false);
    SetFastLiveData(false);
    EXPECT_EQ(dataItemOR[0].value, 0) << "with fast live data the poll is held to it too";
    EXPECT_GT(JournalCountersNow().disagreeing, 3u);
}

// A write still waiting when the port is lost is dropped and named: after the adapter is
// back (perhaps on another controller) nothing goes out that was not pressed since. A
// write pressed before any port was ever opened still goes out once one is.
TEST_F(LinkOnTheLine, WritesWaitingAsThePortGoesAreNotReplayed) {
    WriteReport report;
    RS232Send(); // the line is busy with a live poll
    dataItem1[2].value = 59;
    dataItem1[2].writeFlag = 1;
    port.failReads = 1;
    RS232Rec(); // the port is lost
    EXPECT_EQ(dataItem1[2].writeFlag, 0);
    report.update();
    EXPECT_EQ(report.lastWrite(), "not sent: the port was lost — Over volt = 59.00 V");
    LineSettings line;
    line.port = 2;
    ASSERT_TRUE(link.open(line).ok());
    port.writes.clear();
    controller.restart();
    run(5000, false);
    EXPECT_EQ(std::find(port.writes.begin(), port.writes.end(), writeRequest(2550, 59)),
              port.writes.end());
    EXPECT_GE(liveReads(), 5);

    // Never opened before: kept, and sent once the port opens.
    restart();
    dataItem1[2].value = 58;
    dataItem1[2].writeFlag = 1;
    ASSERT_TRUE(link.open(line).ok());
    LinkTestAccess::setUnlocked(link, true);
    port.writes.clear();
    controller.restart();
    run(1000, false);
    EXPECT_NE(std::find(port.writes.begin(), port.writes.end(), writeRequest(2550, 58)),
              port.writes.end());
}

// The command line gives the controller 10 s to answer, on the clock, not on a count of
// its own polls.
TEST_F(LinkOnTheLine, JobsGiveTheControllerTenSeconds) {
    LinkTestAccess::setUnlocked(link, false); // the password is never taken
    long long start = clock.now();
    EXPECT_EQ(WaitForController("/dev/ttyTEST", false), EXIT_NO_ANSWER);
    EXPECT_GT(clock.now() - start, CONTROLLER_ANSWERS_WITHIN_MS);
    EXPECT_LE(clock.now() - start, CONTROLLER_ANSWERS_WITHIN_MS + 100);
}

} // namespace
