// qentool's command line.
#include "tools/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outcome of one parse: success flag, filled options and the error text.
struct Parsed {
    bool ok;
    AppOptions options;
    std::string error;
};

// Prepends the program name as argv[0]. The char pointers point into args' own strings, which stay
// alive until ParseOptions returns.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "qentool");
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    Parsed p;
    p.ok = ParseOptions(static_cast<int>(argv.size()), argv.data(), &p.options, &p.error);
    return p;
}

// --port may repeat in all three spellings, and devices collect in command-line order.
TEST(CommandLine, AcceptedForms) {
    Parsed p =
        parse({"--port", "/dev/ttyUSB0", "-p", "/dev/ttyACM0", "--port=/dev/ttyS1", "--connect"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.ports,
              (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS1"}));
    EXPECT_TRUE(p.options.connect);
    EXPECT_FALSE(p.options.demo);

    p = parse({"--demo"});
    EXPECT_TRUE(p.ok && p.options.demo && p.options.ports.empty());
    EXPECT_TRUE(parse({"-h"}).options.help);
    // No arguments at all is a valid command line.
    EXPECT_TRUE(parse({}).ok);
    EXPECT_EQ(parse({"--turnaround", "20"}).options.turnaroundMs, 20);
    // Both spellings of --turnaround are accepted, and 0 is in range.
    EXPECT_EQ(parse({"--turnaround=0"}).options.turnaroundMs, 0);
}

// Each refusal must return false with an error containing the listed phrase. A bare device without
// --port is reported as an unknown option.
TEST(CommandLine, RefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char *reason;
    };
    const Case cases[] = {
        {{"--port"}, "needs a device"},
        {{"--port", ""}, "needs a device"},
        {{"--port="}, "needs a device"},
        {{"--verbose"}, "unknown option: --verbose"},
        {{"/dev/ttyUSB0"}, "unknown option: /dev/ttyUSB0"},
        {{"--turnaround", "fast"}, "milliseconds from 0 to 1000"},
        {{"--turnaround=-3"}, "milliseconds from 0 to 1000"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.args);
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(p.ok);
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
    }
    // The usage text must document --port DEVICE.
    EXPECT_NE(std::string(UsageText()).find("--port DEVICE"), std::string::npos);
}

// The jobs that find the port, and those that need none.
TEST(CommandLine, FindingAndFileJobs) {
    // "auto" sets autoPort instead of being added as a device, so only /dev/ttyUSB1 remains in
    // ports.
    Parsed p = parse({"--port", "/dev/ttyUSB1", "--port", "auto", "--backup", "b.json"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.autoPort);
    EXPECT_EQ(p.options.ports, std::vector<std::string>{"/dev/ttyUSB1"}); // "auto" is no device
    EXPECT_EQ(parse({"--find"}).options.job, Job::Find);
    p = parse({"--diff", "a.json", "b.json"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.file, "a.json");
    EXPECT_EQ(p.options.secondFile, "b.json");
    p = parse({"--report", "r.pdf", "--from", "a.json", "--against=b.json"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.from, "a.json");
    EXPECT_EQ(p.options.against, "b.json");
    EXPECT_TRUE(parse({"--open", "ride.csv"}).ok);

    // Refused combinations: --diff without two files, a second job, --port auto with no job or a
    // job needing no port, --against without a report, and --open alongside another job.
    const struct {
        std::vector<std::string> args;
        const char *reason;
    } refused[] = {
        {{"--diff", "a.json"}, "needs two parameter files"},
        {{"--diff", "a.json", "--find"}, "needs two parameter files"},
        {{"--report", "r.pdf"}, "needs the controller's port"},
        {{"--port", "auto"}, "--port auto goes with a job"},
        {{"--port", "auto", "--find"}, "leave out --port auto"},
        {{"--port", "auto", "--diff", "a", "b"}, "it needs no port"},
        {{"--port", "x", "--backup", "b.json", "--against", "a.json"}, "--against goes with"},
        {{"--open", "ride.csv", "--find"}, "--open shows a recording"},
        {{"--find", "--find"}, "one job at a time"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.reason);
        Parsed r = parse(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

} // namespace
