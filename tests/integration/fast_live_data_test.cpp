// Fast live data end to end: the real engine and serial layer against the simulator on an
// emulated 19200-baud line, through every fault the simulator can inject.
#include "journal/link_journal.h"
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
        waitFor([] { return false; }, 2500);
        JournalCounters during = JournalCountersNow();
        EXPECT_GT(during.requests, before.requests); // the line kept being served (a time-out
                                                     // takes 2 s)
        EXPECT_EQ(dataItemOR[1].value, 2000);        // nothing spoilt was stored
        EXPECT_EQ(TheLink().comConfigure_success_flag, 1);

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

} // namespace
