// The simulator's console: every command checks its input and a refused one changes
// nothing.
#include "sim/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SimulatorConsole, CommandsAndTheirRefusals) {
    qensim::Simulator sim;
    std::string error;
    // The cases run in order on this one simulator, so each expected fault word is whatever the
    // earlier cases left. Once "set 2762 -32768" has stored 0x8000, every later command must leave
    // 0x8000 in place, which is how the table shows that a refusal changes nothing.
    ASSERT_TRUE(sim.start(&error)) << error;
    // A known start value for the first "get" to report.
    sim.setReg(2762, 5);
    struct Case {
        const char *line;
        const char *answerStartsWith;
        // Compared as the stored 16-bit pattern, while the answers show it signed: "set 2762
        // 65535" answers 2762=-1 and leaves 0xFFFF.
        int faultWord; // register 2762 afterwards
    };
    const Case cases[] = {
        {"get 2762", "2762=5", 5},
        {"set 2762 1", "2762=1", 1},
        {"set 2762 0x8000", "2762=-32768", 0x8000},
        {"set 2762 65535", "2762=-1", 0xFFFF},
        {"set 2762 -32768", "2762=-32768", 0x8000},
        {"set 2762", "error: set 2762 needs a value", 0x8000},
        {"set 2762 65536", "error: set 2762 needs a value", 0x8000},
        {"set 2762 -32769", "error: set 2762 needs a value", 0x8000},
        {"set 2762 12abc", "error: set 2762 needs a value", 0x8000},
        {"set 2563 1", "error: no register 2563", 0x8000},
        {"get 99999", "error: no register 99999", 0x8000},
        {"get", "error: a register address is needed", 0x8000},
        {"fault split 3", "fault split", 0x8000},
        {"fault sparks", "error: unknown fault", 0x8000},
        {"fault drop 0", "error: EVERY must be", 0x8000},
        {"jump", "error: unknown command \"jump\"", 0x8000},
        {"help", "Commands, one a line:", 0x8000},
        {"   ", "", 0x8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        std::string answer = RunConsoleCommand(sim, c.line);
        // rfind from position 0 matches only at the start, so this is a prefix test; the blank
        // line's empty prefix always matches, which leaves that case checking the register alone.
        EXPECT_EQ(answer.rfind(c.answerStartsWith, 0), 0u) << answer;
        EXPECT_EQ(sim.reg(2762), c.faultWord);
    }
    EXPECT_EQ(sim.reg(2563), 0); // nothing stored outside the controller's registers
}

} // namespace
