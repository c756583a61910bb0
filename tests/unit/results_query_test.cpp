// The results database read back: runs found by a search, the first-pass yield (a unit
// counted once, by its first run), a measurement's Cpk, runs whole or not at all.
#include "tools/testplan/results_query.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A run with one measured step, "D current", limits 9.7 to 10.3 A and two readings both equal to
// value; it starts and ends at the same moment.
TestRecord runOf(const std::string &serial, const std::string &started, bool pass, double value) {
    TestRecord r = NewTestRecord(serial, "ann", "/dev/ttyUSB0", "");
    r.planName = "end of line";
    r.planVersion = "1";
    r.planHash = std::string(64, 'a');
    r.started = started;
    r.ended = started;
    r.safeStateConfirmed = true;
    StepRecord s;
    s.name = "D current";
    s.kind = "measure";
    s.verdict = pass ? StepVerdict::Pass : StepVerdict::Fail;
    s.hasValue = s.hasLimits = true;
    s.value = value;
    s.low = 9.7;
    s.high = 10.3;
    s.unit = "A";
    s.readings = {value, value};
    r.steps.push_back(s);
    return r;
}

class ResultsDatabase : public ::testing::Test {
  protected:
    // Four runs: A-1 fails at 08:00 and passes at 09:00 on 1 December, B-2 passes later that day,
    // and C-3 passes on 2 December.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ParseResultsLocation(dir.filePath("r.sqlite").toStdString(), &where, &why));
        ASSERT_TRUE(store.open(where, &why)) << why;
        for (const TestRecord &r : {runOf("A-1", "2026-12-01T08:00:00.000Z", false, 9.6),
                                    runOf("A-1", "2026-12-01T09:00:00.000Z", true, 9.9),
                                    runOf("B-2", "2026-12-01T10:00:00.000Z", true, 10.1),
                                    runOf("C-3", "2026-12-02T08:00:00.000Z", true, 10.0)})
            ASSERT_TRUE(store.save(r, &why)) << why;
    }
    QTemporaryDir dir;
    ResultsLocation where;
    ResultsStore store;
};

TEST_F(ResultsDatabase, SearchYieldAndCapability) {
    std::string why;
    struct Case {
        RunFilter filter;
        size_t runs;
    };
    // "A-" matches A-1's two runs, "FAIL" its failed one. The third field 2026-12-02 keeps C-3
    // alone, while the fourth field 2026-12-01 keeps that day's three runs. A plan name that no
    // run has keeps none.
    const Case cases[] = {
        {{}, 4},
        {{"A-", "", "", "", ""}, 2},
        {{"", "", "", "", "FAIL"}, 1},
        {{"", "", "2026-12-02", "", ""}, 1},
        {{"", "", "", "2026-12-01", ""}, 3},
        {{"", "bench check", "", "", ""}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindRuns(store, c.filter, 100, &why).size(), c.runs) << c.filter.serial;
    EXPECT_EQ(FindRuns(store, {}, 100, &why).front().serial, "C-3"); // newest first

    // One row per day. On 1 December A-1 counts once, by its failed first run, so 2 units give 1
    // first pass. On 2 December C-3 gives 1 of 1.
    std::vector<YieldRow> yield = FirstPassYield(store, {}, &why);
    ASSERT_EQ(yield.size(), 2u) << why;
    EXPECT_EQ(yield[0].day, "2026-12-01");
    EXPECT_EQ(yield[0].units, 2); // A-1 once, by its first (failed) run
    EXPECT_EQ(yield[0].firstPass, 1);
    EXPECT_EQ(yield[1].units, 1);
    EXPECT_EQ(yield[1].firstPass, 1);

    // One step name gives one measurement, with a value from every run, the failed one included.
    // The mean is 39.6 / 4 = 9.9, nearer the low limit, so Cpk = 0.2 / (3 sd).
    std::vector<Measurement> m = Measurements(store, {}, &why);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].values.size(), 4u);
    double cpk = 0;
    ASSERT_TRUE(m[0].cpk(&cpk));
    double mean = (9.6 + 9.9 + 10.1 + 10.0) / 4, sd = m[0].standardDeviation();
    EXPECT_NEAR(cpk, std::min(10.3 - mean, mean - 9.7) / (3 * sd), 1e-9);

    // B-2's row holds the serial, plan name, version and operator, then the value, the low and
    // high limits and the unit.
    std::string csv = RunsCsv(store, {"B-2", "", "", "", ""}, &why);
    EXPECT_NE(csv.find("B-2,end of line,1,ann,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",10.1,9.7,10.3,A,"), std::string::npos) << csv;
}

TEST_F(ResultsDatabase, ARunIsWrittenWholeOrNotAtAll) {
    // A step row already there under the new run's id: its run row goes in first, then the
    // step collides, and the transaction takes the run row back out.
    TestRecord run = runOf("D-4", "2026-12-03T08:00:00.000Z", true, 10.0);
    // The run's id is known before it is saved, so a step can be planted under it.
    QSqlQuery q(store.database());
    ASSERT_TRUE(q.exec(QString("INSERT INTO test_steps (run_id, position, name, kind, verdict, "
                               "unit, detail, readings, duration_ms) VALUES ('%1', 1, 'x', 'x', "
                               "'x', '', '', '', 0)")
                           .arg(QString::fromStdString(run.runId))));
    std::string why;
    EXPECT_FALSE(store.save(run, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(FindRuns(store, {"D-4", "", "", "", ""}, 100, &why).size(), 0u);
    // Still only the four runs saved in SetUp.
    EXPECT_EQ(store.runCount(), 4);
}

} // namespace
