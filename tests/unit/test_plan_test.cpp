// Test plans read and checked before any port opens: the repository's examples taken,
// every kind of mistake refused with the file, line and column that has it.
#include "support/headless_system.h"
#include "tools/testplan/json_positions.h"
#include "tools/testplan/test_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The register tables filled, as the engine fills them at start.
class TestPlans : public HeadlessSystem {};

// A plan whose steps are the text given, one step a line from line 3 on.
QByteArray planWith(const std::string &steps, const std::string &top = "") {
    return QByteArray::fromStdString(
        "{\"format\": \"qentool-test-plan\", \"format_version\": 1, \"name\": \"t\", " + top +
        "\"version\": \"1\",\n\"steps\": [\n" + steps + "\n]}");
}

// Both example plans are loaded from PLANS_DIR on disk. A plan that loads must have at least one
// step and a hash 64 characters long, and on failure the first problem is printed.
TEST_F(TestPlans, TheExamplePlansAreTaken) {
    for (const char *name : {"bench_check.json", "end_of_line.json"}) {
        SCOPED_TRACE(name);
        TestPlan plan;
        std::vector<std::string> problems;
        EXPECT_TRUE(LoadTestPlan(std::string(PLANS_DIR) + "/" + name, &plan, &problems))
            << (problems.empty() ? "" : problems[0]);
        EXPECT_FALSE(plan.steps.empty());
        EXPECT_EQ(plan.hash.size(), 64u);
    }
}

TEST_F(TestPlans, MistakesAreRefusedWithTheirLineAndColumn) {
    struct Case {
        std::string steps;
        // Positions are 1-based and point at a value inside the step, or at the step's opening
        // brace when a key is missing or one step asks for two things. In {"name": "x", "write":
        // 2629 the value 2629 starts at column 24, hence 3:24.
        std::string says; // "LINE:COLUMN: text"
        std::string top = "";
    };
    const Case cases[] = {
        {R"({"name": "x", "write": "No such thing", "value": 1})",
         "3:24: no parameter labelled \"No such thing\""},
        {R"({"name": "x", "write": 2629, "value": 1000})",
         "3:39: 2629 hall fixed angle: 1000 is outside this parameter's range"},
        {R"({"name": "x", "write": "Over volt", "value": 500})", "3:46: 2550 Over volt: 500 V is "
                                                                 "outside the usual"},
        {R"({"name": "x", "write": 5185, "value": 1})", "3:24: the password is the runner's"},
        {R"({"name": "x", "write": 2655, "value": 1})",
         "3:24: a plan stores the parameters (2655) only if it says \"store\": true"},
        {R"({"name": "x", "write": 2654, "value": 1})", "3:24: a plan may not restore"},
        {R"({"name": "x", "measure": "Battery voltage", "readings": 5, "low": 60, "high": 40})",
         "3:67: limits reversed: low 60 is above high 40"},
        {R"({"name": "x", "measure": "Battery voltage", "unit": "A", "readings": 5, "low": 1, "high": 2})",
         "3:53: Battery voltage is in \"V\", not \"A\""},
        {R"({"name": "x", "measure": "Over volt", "readings": 5, "low": 1, "high": 2})",
         "3:26: 2550 Over volt is a parameter, not a live value"},
        {R"({"name": "x", "measure": "Battery voltage", "low": 1, "high": 2})",
         "3:1: a measure step takes \"readings\" or \"duration_ms\""},
        {R"({"name": "x", "settle": "Battery voltage", "low": 1, "high": 2, "readings": 3})",
         "3:1: this step needs \"timeout_ms\""},
        {R"({"name": "x", "wait_ms": 100, "prompt": "turn it"})", "3:1: a step does one thing"},
        {R"({"name": "x", "wait_ms": 100, "valeu": 3})",
         "3:40: \"valeu\" means nothing in a wait_ms step"},
        {R"({"name": "x", "expect_no_faults": [0, 49]})", "3:35: fault-list rows are 1 to 48"},
        {R"({"wait_ms": 100})", "3:1: \"name\" is needed"},
        {R"({"name": "x", "wait_ms": -5})", "3:26: \"wait_ms\" is 0 to 3600000, not -5"},
        {R"({"name": "x", "wait_ms": 100},)", "4:2: not JSON"},
        {R"({"name": "x", "wait_ms": 100})", "1:64: made for a newer qentool",
         "\"format_version\": 2, "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        QByteArray text = planWith(c.steps, c.top);
        if (!c.top.empty()) // the first format_version stands: make it the newer one
            text.replace("\"format_version\": 1, ", "");
        TestPlan plan;
        std::vector<std::string> problems;
        // Only the first problem is checked, and it must name the file passed here before the line
        // and column.
        EXPECT_FALSE(ParseTestPlan(text, "plan.json", &plan, &problems));
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems[0].find("plan.json:" + c.says), std::string::npos) << problems[0];
    }
}

TEST(JsonPositions, CountCharactersNotBytes) {
    QByteArray text = "{\"a\": \"ü\",\n  \"b\": [1, {\"c\": 2}]}";
    auto at = JsonValuePositions(text);
    EXPECT_EQ(at["a"].line, 1);
    EXPECT_EQ(at["a"].column, 7);
    EXPECT_EQ(at["b/1/c"].line, 2);
    EXPECT_EQ(at["b/1/c"].column, 18);
    // A stray bracket where a value belongs is passed over: the walk always ends.
    EXPECT_EQ(JsonValuePositions("[}, 1]").count("1"), 1u);
    // A key whose value is a stray bracket still gets an entry.
    EXPECT_EQ(JsonValuePositions("{\"a\": ]}").count("a"), 1u);
}

} // namespace
