// A test plan: what an end-of-line or bench test does to a controller, step by step, read
// from a JSON file (docs/TEST_PLANS.md) and checked whole before any port opens. A plan
// says what to set and what to measure; putting the controller back in its safe state is
// the runner's, never the plan's.
#pragma once

#include "tools/common/catalogue.h"

#include <QByteArray>

#include <string>
#include <vector>

constexpr int TEST_PLAN_FORMAT_VERSION = 1;

enum class StepKind { Write, Wait, Settle, Measure, ExpectNoFaults, ExpectHallSequence, Prompt };

enum class Statistic { Mean, Min, Max, Span };

struct PlanStep {
    StepKind kind = StepKind::Wait;
    std::string name;
    // write: the register and the word that goes out (the entry in the page's units kept
    // for the record).
    RegisterInfo target;
    double entered = 0;
    int raw = 0;
    // settle, measure: the live value.
    RegisterInfo live;
    // settle: within [low, high] for `readings` readings in a row, within timeoutMs.
    // measure: the statistic over `readings` readings (or durationMs) within [low, high].
    double low = 0;
    double high = 0;
    int readings = 0;
    int durationMs = 0;
    int timeoutMs = 0;
    Statistic statistic = Statistic::Mean;
    // wait: ms; expect_hall_sequence: within timeoutMs.
    int ms = 0;
    // expect_no_faults: the fault-list rows that must be clear (1-48); empty: all of them.
    std::vector<int> faultRows;
    // prompt: the operator's instruction.
    std::string text;
};

struct TestPlan {
    std::string path;
    std::string name;
    std::string version;
    std::string hash; // SHA-256 of the file, hexadecimal: which plan, exactly
    bool store = false;
    std::vector<PlanStep> steps;
    // What the plan's waits and windows take at least (ms): waits, measure durations.
    long long plannedMs() const;
};

// Reads and checks a plan. On a problem: false, and each problem as
// "FILE:LINE:COLUMN: what is wrong".
bool LoadTestPlan(const std::string &path, TestPlan *plan, std::vector<std::string> *problems);
// The same from text already read (path names it in the problems).
bool ParseTestPlan(const QByteArray &text, const std::string &path, TestPlan *plan,
                   std::vector<std::string> *problems);

// The words a step kind has in plans: "write", "settle", ...
const char *StepKindName(StepKind kind);
