// libFuzzer target for test plans: any bytes as a plan's text, through the JSON parser,
// the walk that finds each value's line and column, and every check a plan passes. It
// either takes the plan or names its problems; it never reads outside its input.
#include "registers/dataitem.h"
#include "tools/testplan/json_positions.h"
#include "tools/testplan/test_plan.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool filled = [] {
        fillDataItemTables(); // the register tables, as the engine fills them at start
        return true;
    }();
    (void)filled;
    QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TestPlan plan;
    std::vector<std::string> problems;
    bool taken = ParseTestPlan(text, "fuzz.json", &plan, &problems);
    if (taken != problems.empty())
        __builtin_trap(); // a plan is taken with no problems, or refused with some
    // The walk on text Qt did not accept too: it must stop at the end whatever it meets.
    JsonValuePositions(text);
    return 0;
}
