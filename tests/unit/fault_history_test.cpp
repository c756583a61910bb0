// The fault history from live readings in the journal: each set and clear, counted.
#include "journal/link_journal.h"
#include "platform/runtime.h"
#include "support/frames.h"
#include "support/scripted_port.h"
#include "tools/live/fault_history.h"

#include <gtest/gtest.h>

namespace {

// A live reading whose three fault words are as given.
void reading(VirtualClock &clock, int word1, int word2, int word3) {
    std::vector<int> words(26, 0);
    words[14] = word1;
    words[15] = word2;
    words[16] = word3;
    Bytes reply = readReply(words);
    JournalReply(readRequest(2748, 26).data(), reply.data(), static_cast<int>(reply.size()), 1);
    clock.advance(50);
}

TEST(FaultHistoryTest, EverySetAndClearWithItsTime) {
    VirtualClock clock;
    JournalReset();
    FaultHistory history;
    reading(clock, 0x0002, 0, 0); // overVolt set from the first reading
    long long overVoltAt = clock.now() - 50;
    reading(clock, 0x0002, 0, 0);      // no change
    reading(clock, 0x1000, 0, 0);      // overVolt cleared, hall fault set
    reading(clock, 0x1000, 0, 0x8000); // row 48 (reserved) set
    reading(clock, 0x0002, 0, 0);      // and back
    std::vector<FaultEvent> events = history.update();
    struct Expect {
        int row;
        bool set;
    };
    const Expect expected[] = {{2, true}, {2, false},  {13, true}, {48, true},
                               {2, true}, {13, false}, {48, false}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].row, expected[i].row);
        EXPECT_EQ(events[i].set, expected[i].set);
    }
    EXPECT_EQ(events[0].timeMs, overVoltAt);
    EXPECT_EQ(history.timesSet(2), 2);
    EXPECT_EQ(history.timesSet(13), 1);
    EXPECT_TRUE(history.active(2));
    EXPECT_FALSE(history.active(13));
    EXPECT_EQ(FaultHistory::NameOf(48), "row 48 (resvd)");
    std::vector<std::string> active = history.lines(true);
    ASSERT_EQ(active.size(), 3u); // overVolt's set, clear and set again
    EXPECT_NE(active.back().find("set      overVolt"), std::string::npos) << active.back();
    EXPECT_TRUE(history.update().empty()); // nothing new since
}

} // namespace
