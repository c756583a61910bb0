// The line's timing figures and the reply time-out fitted to the line.
#include "serial/line_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rounded up, so the silence kept is never shorter than 3.5 characters.
TEST(LineTiming, FrameGapIsThreeAndAHalfCharactersNeverUnder1750us) {
    struct Case {
        LineSettings line;
        long long characterUs, frameGapUs;
    };
    const Case cases[] = {
        {{1, 19200, 1, 8, 1}, 573, 2006}, // 11 bits: 572.9 us, 2005.2 us
        {{1, 115200, 1, 8, 1}, 96, 1750},
        {{1, 1200, 0, 8, 1}, 8334, 29167},
        {{1, 9600, 2, 8, 2}, 1250, 4375},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.line.characterUs(), c.characterUs) << c.line.baud;
        EXPECT_EQ(c.line.frameGapUs(), c.frameGapUs) << c.line.baud;
        LineTiming timing(c.line);
        EXPECT_EQ(timing.bytesUs(8), 8 * c.characterUs) << c.line.baud;
        EXPECT_EQ(timing.charactersUs(15), (15 * c.characterUs + 9) / 10) << c.line.baud;
    }
}

// The margin: three times the slowest of the last 32 waits for a reply, within 100 ms and
// 2 s; 2 s before any answer; doubled by each request left unanswered until the next
// answer.
TEST(FittedTimeout, MarginFollowsTheRepliesWithinItsBounds) {
    struct Case {
        const char *name;
        std::vector<long long> events; // a wait (us) answered, or -1: unanswered
        long long marginUs;
    };
    const Case cases[] = {
        {"nothing answered yet", {}, 2'000'000},
        {"quick replies: the shortest margin", {4'000, 3'000, 5'000}, 100'000},
        {"the slowest counts", {4'000, 60'000, 5'000}, 180'000},
        {"a very slow one: the longest margin", {900'000}, 2'000'000},
        {"one unanswered doubles it", {4'000, -1}, 200'000},
        {"three unanswered", {4'000, -1, -1, -1}, 800'000},
        {"many unanswered: still within 2 s", {4'000, -1, -1, -1, -1, -1, -1, -1}, 2'000'000},
        {"an answer after them sets it back", {4'000, -1, -1, 5'000}, 100'000},
        {"a slow one 32 replies ago has rolled out",
         {60'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000,
          4'000,  4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000,
          4'000,  4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000, 4'000},
         100'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FittedTimeout fitted;
        for (long long event : c.events) {
            if (event < 0)
                fitted.unanswered();
            else
                fitted.answered(event);
        }
        EXPECT_EQ(fitted.marginUs(), c.marginUs);
    }
    FittedTimeout fitted; // forgetting it all, for another port
    fitted.answered(4'000);
    fitted.reset();
    EXPECT_EQ(fitted.marginUs(), 2'000'000);
}

} // namespace
