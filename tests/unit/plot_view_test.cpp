// The plots' time view (following, held, zoomed, moved) and where their ticks go.
#include "tools/live/plot_ticks.h"
#include "tools/live/plot_time_view.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotTicks, RoundStepsAsManyAsTheRoomTakes) {
    struct StepCase {
        double span;
        int most;
        double value, time;
    };
    // clang-format off
    const StepCase cases[] = {
        {30,    7, 5,    5},     // 30 s over 7 labels: every 5 s
        {120,   9, 20,   15},    // 2 min: 15 s on the clock, 20 for a value
        {600,  11, 100,  60},    // 10 min: every minute
        {24,    7, 5,    5},
        {3,     6, 0.5,  0.5},
        {4.7,   3, 2,    2},
        {0.02,  4, 0.005, 0.1},  // the clock goes no finer than a tenth
        {20000, 5, 5000, 7200},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(NiceStep(c.span, c.most), c.value) << c.span << " over " << c.most;
        EXPECT_DOUBLE_EQ(NiceTimeStep(c.span, c.most), c.time) << c.span << " over " << c.most;
    }
    EXPECT_EQ(TicksBetween(-12.5, 10, 5), (std::vector<double>{-10, -5, 0, 5, 10}));
    EXPECT_EQ(TicksBetween(0.1, 0.3, 0.1).size(), 3u); // both ends, rounding aside
    EXPECT_TRUE(TicksBetween(5, 1, 1).empty());
    EXPECT_TRUE(TicksBetween(0, 1e9, 1).empty()); // never a runaway list
    EXPECT_EQ(DecimalsFor(5), 0);
    EXPECT_EQ(DecimalsFor(0.5), 1);
    EXPECT_EQ(DecimalsFor(0.02), 2);
    EXPECT_EQ(DurationText(30'000), "30 s");
    EXPECT_EQ(DurationText(24'000), "24 s");
    EXPECT_EQ(DurationText(1'500), "1.5 s");
    EXPECT_EQ(DurationText(120'000), "2 min");
    EXPECT_EQ(DurationText(90'000), "1 min 30 s");
}

TEST(PlotTimeView, FollowsNowUntilHeldZoomedAroundTheAnchorAndMovedWithinWhatIsKept) {
    PlotTimeView view(30'000);
    long long now = 1'000'000;
    EXPECT_TRUE(view.following());
    EXPECT_EQ(view.endMs(now), now);
    EXPECT_EQ(view.startMs(now), now - 30'000);

    view.zoom(0.5, now - 20'000, now); // following: the right edge stays now
    EXPECT_TRUE(view.following());
    EXPECT_EQ(view.spanMs(), 15'000);
    EXPECT_EQ(view.endMs(now + 5), now + 5);

    view.hold(now);
    EXPECT_EQ(view.endMs(now + 60'000), now); // held, it stays put
    // Zoomed around a moment a third from the left: that moment stays a third from it.
    view.zoom(2, now - 10'000, now + 60'000);
    EXPECT_EQ(view.spanMs(), 30'000);
    EXPECT_EQ(view.endMs(0), now + 10'000);
    EXPECT_EQ(view.startMs(0), now - 20'000);

    view.pan(-5'000, now + 60'000);
    EXPECT_EQ(view.endMs(0), now + 5'000);
    view.pan(+600'000, now + 60'000); // not past now
    EXPECT_EQ(view.endMs(0), now + 60'000);
    view.pan(-3'600'000, now + 60'000); // not before what the plots keep
    EXPECT_EQ(view.endMs(0), now + 60'000 - PlotTimeView::LONGEST_MS + PlotTimeView::SHORTEST_MS);

    view.zoom(1e-6, now, now + 60'000); // no narrower than a second, no wider than kept
    EXPECT_EQ(view.spanMs(), PlotTimeView::SHORTEST_MS);
    view.setSpan(3'600'000);
    EXPECT_EQ(view.spanMs(), PlotTimeView::LONGEST_MS);

    view.follow();
    EXPECT_TRUE(view.following());
    EXPECT_EQ(view.endMs(now + 70'000), now + 70'000);
    PlotTimeView panned(30'000);
    panned.pan(-1'000, now); // a drag while following holds first
    EXPECT_FALSE(panned.following());
    EXPECT_EQ(panned.endMs(now + 9'999), now - 1'000);
}

} // namespace
