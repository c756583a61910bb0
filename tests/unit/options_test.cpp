// qentool's command line.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool ok;
    AppOptions options;
    std::string error;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "qentool");
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    Parsed p;
    p.ok = ParseOptions(static_cast<int>(argv.size()), argv.data(), &p.options, &p.error);
    return p;
}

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
    EXPECT_TRUE(parse({}).ok);
    EXPECT_EQ(parse({"--turnaround", "20"}).options.turnaroundMs, 20);
    EXPECT_EQ(parse({"--turnaround=0"}).options.turnaroundMs, 0);
}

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
    EXPECT_NE(std::string(UsageText()).find("--port DEVICE"), std::string::npos);
}

} // namespace
