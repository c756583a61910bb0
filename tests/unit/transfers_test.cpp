// Reading the six tables for the workshop on a scripted port: what counts as a fresh read.
#include "support/scripted_link.h"
#include "tools/workshop/transfers.h"

#include <gtest/gtest.h>

namespace {

using TableReads = ScriptedLink;

// Answers each table read the loop sends with words counting from 100.
void answerReads(ScriptedPort &port, VirtualClock &clock, size_t &answered) {
    for (; answered < port.writes.size(); ++answered) {
        const auto &request = port.writes[answered];
        int count = request[4] << 8 | request[5];
        port.arrive(clock.now() + 40, readReply(std::vector<int>(count, 100)));
    }
}

// A table whose read is on the line as the workshop starts its own: the reply, arriving
// after, is fresh, and the workshop's own read of it, still queued, is not sent.
TEST_F(TableReads, AReadInFlightAtTheStartCounts) {
    dataItem2[0].readFlag = 1;
    RS232Send(); // the read of table 2 goes out
    ASSERT_EQ(port.writes.size(), 1u);
    TableRead read;
    read.start();
    size_t answered = 0;
    for (int i = 0; i < 100 && !read.poll(); ++i) {
        answerReads(port, clock, answered);
        cycle();
    }
    EXPECT_TRUE(read.ok()) << read.failure();
    EXPECT_EQ(read.done(), 6);
    EXPECT_EQ(port.writes.size(), 6u); // table 2 once, the five others once
}

} // namespace
