// Fast live data end to end: the real engine and serial layer against the simulator on an
// emulated 19200-baud line, through every fault the simulator can inject.
#include "journal/link_journal.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "support/simulator_link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FastLinkWithSimulator : public SimulatorLink {
  protected:
    void SetUp() override {
        SimulatorLink::SetUp();
        SetFastLiveData(true);
    }
};

// Each fault in turn, then a sound line again: no popup, the port stays open, a spoilt
// reply never lands in the tables, and the readings come again once the fault is gone.
TEST_F(FastLinkWithSimulator, EveryFaultModeThenRecovers) {
    sim->freezeLiveData(true);
    sim->setReg(2749, 2000);
    connect();
    ASSERT_TRUE(waitFor([&] { return liveReadsSince(0) >= 10; })) << requestLog();
    std::vector<int> reads = answeredReads();
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.begin() + 6),
              (std::vector<int>{2548, 2568, 2588, 2608, 2628, 2648}));
    struct Case {
        const char *name;
        qensim::Fault fault;
        int every;
    };
    const Case cases[] = {
        {"drop every second reply", qensim::Fault::Drop, 2},
        {"delay every reply by 300 ms", qensim::Fault::Delay, 1},
        {"split every reply in three pieces 50 ms apart", qensim::Fault::Split, 1},
        {"corrupt every second reply", qensim::Fault::Corrupt, 2},
        {"answer as slave 2 every third time", qensim::Fault::OtherSlave, 3},
        {"answer with exception 4 every second time", qensim::Fault::Exception, 2},
        {"answer nothing at all", qensim::Fault::Silent, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim->setFault(c.fault, c.every);
        long long start = nowMs();
        JournalCounters before = JournalCountersNow();
        int seen = requestsSeen();
        // Three requests under the fault (a time-out takes 2 s).
        EXPECT_TRUE(waitFor([&] { return requestsSeen() >= seen + 3; }, 8000)) << requestLog();
        JournalCounters during = JournalCountersNow();
        EXPECT_GT(during.requests, before.requests); // the line kept being served
        EXPECT_EQ(dataItemOR[1].value, 2000);        // nothing spoilt was stored
        EXPECT_EQ(TheLink().comConfigure_success_flag(), 1);

        sim->setFault(qensim::Fault::None);
        long long sound = nowMs();
        EXPECT_TRUE(waitFor([&] { return liveReadsSince(sound) >= 5; }, 5000)) << requestLog();
        EXPECT_GE(liveReadsSince(start), 5);
    }
    // Writes still go first, and arrive.
    dataItem4[1].value = 3 * 32767.0 / 5;
    dataItem4[1].writeFlag = 1;
    EXPECT_TRUE(waitFor([&] { return sim->reg(2609) == 19660; }));
    EXPECT_TRUE(popups.empty()) << requestLog();
}

// "Configure" pressed again, and a replugged adapter reopened as the reconnect watcher
// does, while fast live data runs: the link is handed its settings while its thread is
// paused, so nothing races (the ThreadSanitizer build runs this), and the readings come
// again after each change.
TEST_F(FastLinkWithSimulator, ReconfigureAndReplugDuringFastLiveData) {
    connect();
    ASSERT_TRUE(waitFor([&] { return liveReadsSince(0) >= 5; })) << requestLog();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        long long before = nowMs();
        configure();
        ASSERT_EQ(TheLink().comConfigure_success_flag(), 1) << requestLog();
        EXPECT_TRUE(waitFor([&] { return liveReadsSince(before) >= 3; })) << requestLog();
    }
    // The password after each opening waited for the reply still on the line.
    EXPECT_EQ(sim->wireStats().ignored, 0);
    sim->unplug();
    ASSERT_TRUE(waitFor([] { return TheLink().comConfigure_success_flag() == 0; }));
    sim->replug();
    LineSettings line;
    line.port = 1;
    long long back = nowMs();
    ASSERT_TRUE(OpenPort(line).ok());
    EXPECT_TRUE(waitFor([&] { return liveReadsSince(back) >= 3; })) << requestLog();
}

// What a real RS-485 line with a USB adapter does: reply bytes handed over in 16 ms
// chunks, a request lost if it starts within 2 ms of the controller's reply. Fast live data
// keeps the frame silence, loses nothing, and the password still goes out every 10 s (as
// a job's link asks for it; the window's timers are tested on the virtual clock).
class FastLinkOnARealBus : public FastLinkWithSimulator {
  protected:
    void SetUp() override {
        wire.adapterLatencyMs = 16;
        wire.turnaroundMs = 2;
        FastLinkWithSimulator::SetUp();
    }
};

TEST_F(FastLinkOnARealBus, NoTimeOutsAndTheKeepAliveEveryTenSeconds) {
    TheLink().setKeepAlivePeriod(10000);
    connect();
    long long opened = nowMs();
    auto passwords = [&] {
        std::vector<long long> at;
        for (const auto &r : sim->requests())
            if (r.function == 6 && r.address == 5185)
                at.push_back(r.atMs);
        return at;
    };
    ASSERT_TRUE(waitFor([&] { return passwords().size() >= 2; }, 12000)) << requestLog();
    std::vector<long long> at = passwords();
    EXPECT_NEAR(at[1] - at[0], 10000, 1000);
    qensim::WireStats line = sim->wireStats();
    EXPECT_EQ(JournalCountersNow().timeOuts, 0u);
    EXPECT_EQ(line.ignored, 0);
    EXPECT_EQ(line.underFrameGap, 0);
    EXPECT_GE(line.shortestGapMs, 2.0);
    double perSecond = liveReadsSince(opened) * 1000.0 / static_cast<double>(nowMs() - opened);
    EXPECT_GE(perSecond, 15.0); // about 20 with the table reads at the start
    EXPECT_TRUE(popups.empty()) << requestLog();
}

// A controller that needs 20 ms to turn the bus round (deaf for that long after each of
// its replies).
class FastLinkOnASlowBus : public FastLinkWithSimulator {
  protected:
    void SetUp() override {
        wire.turnaroundMs = 20;
        FastLinkWithSimulator::SetUp();
    }
};

// qentool told so (--turnaround): nothing lost from the start.
TEST_F(FastLinkOnASlowBus, ToldTheTurnaroundLosesNothing) {
    SetLineTurnaroundMs(20);
    connect();
    ASSERT_TRUE(waitFor([&] { return liveReadsSince(0) >= 40; })) << requestLog();
    EXPECT_EQ(JournalCountersNow().timeOuts, 0u);
    EXPECT_EQ(sim->wireStats().ignored, 0);
    EXPECT_GE(sim->wireStats().shortestGapMs, 20.0);
}

// Whether the six parameter tables have all been read since the program started.
bool allTablesRead() {
    for (const DataTable &table : parameterTables)
        if (JournalLastReadMs(table.items[0].address) < 0)
            return false;
    return true;
}

// A lossy line, every third reply lost: the readings keep coming, every table is read in
// the end (a read lost is tried again), nothing is given up, and the losses are not taken
// for a slow bus (the silence before a request stays the line's own).
TEST_F(FastLinkWithSimulator, EveryThirdReplyLostNothingLostForGood) {
    sim->setFault(qensim::Fault::Drop, 3);
    connect();
    ASSERT_TRUE(waitFor([&] { return allTablesRead() && liveReadsSince(0) >= 20; }, 15000))
        << requestLog();
    JournalCounters c = JournalCountersNow();
    EXPECT_GT(c.timeOuts, 0u);
    EXPECT_GT(c.triedAgain, 0u);
    EXPECT_EQ(c.givenUp, 0u);
    EXPECT_LT(TheLink().frameGapUs(), 5000);
    // A write whose echo is lost is written again, and arrives.
    dataItem4[1].value = 3 * 32767.0 / 5;
    dataItem4[1].writeFlag = 1;
    EXPECT_TRUE(waitFor([&] { return sim->reg(2609) == 19660; }));
    EXPECT_TRUE(popups.empty()) << requestLog();
}

// Not told: the longer silence is learned from the first requests the controller leaves
// unanswered, and the table reads lost on the way are read again: all six, after at most
// three time-outs.
TEST_F(FastLinkOnASlowBus, NotToldAllSixTablesAreReadAfterAnOpening) {
    connect();
    ASSERT_TRUE(waitFor([&] { return allTablesRead() && liveReadsSince(0) >= 10; }, 15000))
        << requestLog();
    std::vector<int> reads = answeredReads();
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.begin() + 6),
              (std::vector<int>{2548, 2568, 2588, 2608, 2628, 2648}));
    JournalCounters c = JournalCountersNow();
    EXPECT_GE(sim->wireStats().ignored, 1) << "requests came too soon, and were lost";
    EXPECT_LE(c.timeOuts, 3u);
    EXPECT_EQ(c.givenUp, 0u);
    EXPECT_GE(TheLink().frameGapUs(), 20000);
}

} // namespace
