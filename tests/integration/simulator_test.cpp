// qensim answers like a controller with only the listed registers: raw requests over its
// pseudo-terminal, read back through the real serial layer.
#include "platform/posix_serial.h"
#include "platform/rs232lib.h"
#include "sim/simulator.h"
#include "support/frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class SimulatorOnTheWire : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaultSerialBackend(&PosixSerialBackend());
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        ASSERT_EQ(OpenComConfig(9, sim.devicePath().c_str(), 19200, 1, 8, 1, 1024, 1024), 0);
    }
    void TearDown() override { CloseCom(9); }
    // Writes request and gathers what comes back within 300 ms.
    Bytes exchange(const Bytes &request) {
        FlushInQ(9);
        ComWrt(9, reinterpret_cast<const char *>(request.data()), static_cast<int>(request.size()));
        Bytes reply;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < deadline) {
            char buffer[256];
            int n = ComRd(9, buffer, GetInQLen(9));
            reply.insert(reply.end(), buffer, buffer + std::max(n, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return reply;
    }
    qensim::Simulator sim;
};

Bytes exceptionReply(int function, int code) {
    return withCrc(
        {0x01, static_cast<unsigned char>(function | 0x80), static_cast<unsigned char>(code)});
}

TEST_F(SimulatorOnTheWire, AnswersOnlyForItsOwnRegisters) {
    sim.freezeLiveData(true);
    sim.setReg(2750, 7);
    EXPECT_TRUE(exchange(readRequest(2748, 26)).empty()); // locked: nothing but the password
    EXPECT_EQ(exchange(writeRequest(5185, 0x5D00)), writeRequest(5185, 0x5D00));
    struct Case {
        const char *what;
        Bytes request;
        Bytes reply; // empty: a read reply of the right length is enough
    };
    const Case cases[] = {
        {"a parameter table", readRequest(2548, 15), {}},
        {"the live block", readRequest(2748, 26), {}},
        {"the password register", readRequest(5185, 1), {}},
        {"a parameter write is echoed", writeRequest(2609, 19660), writeRequest(2609, 19660)},
        {"a register between the tables", readRequest(2563, 1), exceptionReply(3, 2)},
        {"a read running past its table", readRequest(2548, 16), exceptionReply(3, 2)},
        {"a read past the live block", readRequest(2760, 20), exceptionReply(3, 2)},
        {"a write to the live block", writeRequest(2750, 1), exceptionReply(6, 2)},
        {"a write to no register", writeRequest(3000, 1), exceptionReply(6, 2)},
        {"another function", withCrc({0x01, 0x04, 0x0A, 0xBC, 0x00, 0x01}), exceptionReply(4, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes reply = exchange(c.request);
        if (c.reply.empty()) {
            int count = c.request[4] << 8 | c.request[5];
            EXPECT_EQ(reply.size(), static_cast<size_t>(2 * count + 5));
        } else {
            EXPECT_EQ(reply, c.reply);
        }
    }
    EXPECT_EQ(sim.reg(2609), 19660);
    EXPECT_EQ(sim.reg(2750), 7); // the live block was not written
}

// A simulator that stops removes its --link only while the link is still its own: a second
// simulator that has taken the name since keeps it.
TEST(SimulatorLink, StoppingOneLeavesAnothersLink) {
    char folder[] = "/tmp/qensim-link-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string link = std::string(folder) + "/tty";
    qensim::Options options;
    options.link = link;
    qensim::Simulator first(options), second(options);
    std::string error;
    ASSERT_TRUE(first.start(&error)) << error;
    ASSERT_TRUE(second.start(&error)) << error;
    first.stop();
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << "the second's link is gone";
    second.stop();
    EXPECT_LT(readlink(link.c_str(), target, sizeof target - 1), 0);
    rmdir(folder);
}

} // namespace
