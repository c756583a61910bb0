// The serial layer of the platform on real pseudo-terminals: the port table, a round
// trip, exclusive use, a far end that hangs up, refused settings.
#include "platform/parity_marks.h"
#include "platform/posix_serial.h"
#include "platform/rs232lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

class SerialLayer : public ::testing::Test {
  protected:
    void SetUp() override { SetDefaultSerialBackend(&PosixSerialBackend()); }
};

// A pseudo-terminal whose far end the test holds.
struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
    }
    ~Pty() {
        if (master >= 0)
            close(master);
    }
    int master = -1;
    std::string device;
};

// What the port's input queue holds once count bytes have come, or 2 s have passed.
int waitForInput(int port, int count) {
    int held = 0;
    for (int ms = 0; ms < 2000 && (held = GetInQLen(port)) >= 0 && held < count; ++ms)
        usleep(1000);
    return held;
}

// Reads count bytes from fd, waiting up to 2 s for them; how many came.
ssize_t readWithin(int fd, char *bytes, size_t count) {
    size_t got = 0;
    for (int ms = 0; ms < 2000 && got < count; ++ms) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 1) > 0) {
            ssize_t n = read(fd, bytes + got, count - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
    }
    return static_cast<ssize_t>(got);
}

TEST_F(SerialLayer, NamedDevicesComeFirstInTheTable) {
    Pty a, b;
    AddSerialDevice(a.device);
    AddSerialDevice(b.device);
    AddSerialDevice(a.device); // named twice, listed once
    std::vector<SerialPortInfo> ports = RefreshSerialPorts();
    ASSERT_GE(ports.size(), 2u);
    EXPECT_EQ(ports[0].number, 1);
    EXPECT_EQ(ports[0].device, a.device);
    EXPECT_EQ(ports[1].device, b.device);
    EXPECT_LE(ports.size(), 20u);
    EXPECT_EQ(SerialDeviceForPort(2), b.device);
    EXPECT_EQ(SerialDeviceForPort(21), "");
}

TEST_F(SerialLayer, PseudoTerminalRoundTripExclusiveAndHangUp) {
    Pty pty;
    ASSERT_EQ(OpenComConfig(7, pty.device.c_str(), 19200, 1, 8, 1, 1024, 1024), 0);
    // A second program gets "busy".
    int other = open(pty.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other >= 0) {
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    EXPECT_EQ(ComWrt(7, "\x01\x03", 2), 2);
    char got[8] = {};
    EXPECT_EQ(readWithin(pty.master, got, 2), 2);
    EXPECT_EQ(GetInQLen(7), 0);
    ASSERT_EQ(write(pty.master, "abc", 3), 3);
    EXPECT_EQ(waitForInput(7, 3), 3);
    char in[8] = {};
    EXPECT_EQ(ComRd(7, in, 3), 3);
    EXPECT_EQ(std::string(in, 3), "abc");
    EXPECT_EQ(ComRd(7, in, 0), 0);

    // The far end goes away: the next look at the port reports an error.
    close(pty.master);
    pty.master = -1;
    EXPECT_LT(GetInQLen(7), 0);
    EXPECT_LT(ComRd(7, in, 0), 0);
    EXPECT_EQ(CloseCom(7), 0);
    EXPECT_EQ(CloseCom(7), RS232_ERR_NOT_OPEN);
}

TEST_F(SerialLayer, RefusedSettingsAndMissingDevices) {
    Pty pty;
    EXPECT_EQ(OpenComConfig(3, pty.device.c_str(), 19200, 1, 9, 1, 1024, 1024),
              RS232_ERR_BAD_SETTING); // nine data bits
    EXPECT_EQ(OpenComConfig(3, pty.device.c_str(), 12345, 1, 8, 1, 1024, 1024),
              RS232_ERR_BAD_SETTING);
    EXPECT_EQ(OpenComConfig(3, "/dev/no-such-tty", 19200, 1, 8, 1, 1024, 1024), RS232_ERR_BAD_PORT);
    EXPECT_EQ(OpenComConfig(21, pty.device.c_str(), 19200, 1, 8, 1, 1024, 1024),
              RS232_ERR_BAD_PORT);
    EXPECT_LT(ComWrt(3, "x", 1), 0);
    EXPECT_LT(ReturnRS232Err(), 0);
}

// Parity checking marks a character received with a parity error as 0xFF 0x00 c and
// doubles a real 0xFF; the decoder gives the bytes back and counts the errors, also when
// a mark is split between two reads.
TEST(ParityMarks, DecodedAndCounted) {
    using Bytes = std::vector<unsigned char>;
    struct Case {
        const char *what;
        std::vector<Bytes> reads;
        Bytes expected;
        int errors;
    };
    const Case cases[] = {
        {"plain bytes", {{0x01, 0x03, 0x1A}}, {0x01, 0x03, 0x1A}, 0},
        {"a doubled 0xFF is one 0xFF", {{0x01, 0xFF, 0xFF, 0x02}}, {0x01, 0xFF, 0x02}, 0},
        {"a character with a parity error",
         {{0x01, 0xFF, 0x00, 0x5A, 0x02}},
         {0x01, 0x5A, 0x02},
         1},
        {"a mark split between reads",
         {{0x01, 0xFF}, {0x00}, {0x7E, 0xFF}, {0xFF}},
         {0x01, 0x7E, 0xFF},
         1},
        {"a lone 0xFF before another byte is kept", {{0xFF, 0x41}}, {0xFF, 0x41}, 0},
        {"a marked 0xFF", {{0xFF, 0x00, 0xFF, 0x10}}, {0xFF, 0x10}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ParityMarkDecoder decoder;
        Bytes out;
        for (Bytes read : c.reads) {
            int n = decoder.decode(read.data(), static_cast<int>(read.size()), read.data());
            ASSERT_LE(n, static_cast<int>(read.size()));
            out.insert(out.end(), read.begin(), read.begin() + n);
        }
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(decoder.errors(), c.errors);
    }
}

// With odd parity on, a pseudo-terminal (which ignores parity) still passes every byte,
// 0xFF included, and reopening it with the same settings works.
TEST_F(SerialLayer, ParityCheckingKeepsEveryByteOnAPseudoTerminal) {
    Pty pty;
    for (int open = 0; open < 2; ++open) {
        ASSERT_EQ(OpenComConfig(5, pty.device.c_str(), 19200, 1, 8, 1, 1024, 1024), 0) << open;
        const unsigned char sent[] = {0x01, 0xFF, 0x00, 0xFF, 0xFF, 0x7E};
        ASSERT_EQ(write(pty.master, sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
        // The input queue counts the line's marks too: each 0xFF comes in doubled.
        int marked =
            static_cast<int>(sizeof sent + std::count(std::begin(sent), std::end(sent), 0xFF));
        ASSERT_EQ(waitForInput(5, marked), marked);
        char got[32] = {};
        int n = ComRd(5, got, GetInQLen(5));
        EXPECT_EQ(std::vector<unsigned char>(got, got + n),
                  std::vector<unsigned char>(std::begin(sent), std::end(sent)));
        EXPECT_EQ(ComParityErrors(5), 0);
        EXPECT_EQ(CloseCom(5), 0);
    }
}

// Another program holding the device (a terminal program, ModemManager probing a new
// adapter) would read our replies: the open is refused and the holder named.
TEST_F(SerialLayer, AnotherHolderIsRefusedAndNamed) {
    Pty pty;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, pty.device.c_str(), O_RDONLY, 0);
    char sleepName[] = "sleep", seconds[] = "30";
    char *argv[] = {sleepName, seconds, nullptr};
    pid_t holder = -1;
    ASSERT_EQ(posix_spawnp(&holder, "sleep", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string fd0 = "/proc/" + std::to_string(holder) + "/fd/0";
    bool holding = false;
    for (int i = 0; i < 500 && !holding; ++i) { // until the holder has the device open
        char link[256] = {};
        holding = readlink(fd0.c_str(), link, sizeof link - 1) > 0 && pty.device == link;
        if (!holding)
            usleep(2000);
    }
    ASSERT_TRUE(holding) << "the holder never opened " << pty.device;
    AddSerialDevice(pty.device);
    RefreshSerialPorts();
    int port = 0;
    for (const auto &entry : SerialPorts())
        if (entry.device == pty.device)
            port = entry.number;
    ASSERT_GT(port, 0);
    EXPECT_EQ(OpenComConfig(port, "", 19200, 1, 8, 1, 1024, 1024), RS232_ERR_BUSY);
    std::string text = RS232OpenFailureText(port, RS232_ERR_BUSY);
    EXPECT_NE(text.find("in use by another program"), std::string::npos) << text;
    EXPECT_NE(text.find("In use by sleep (pid " + std::to_string(holder) + ")"), std::string::npos)
        << text;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(OpenComConfig(port, "", 19200, 1, 8, 1, 1024, 1024), 0); // free again
    CloseCom(port);
}

// Refused for lack of rights: the advice names the device's real group, or, for a device
// only its owner may open, says how to give a group access.
TEST_F(SerialLayer, PermissionAdviceNamesTheDevicesGroup) {
    char path[] = "/tmp/qentool-device-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    gid_t gid = getegid();
    if (geteuid() == 0) // root may hand it to any group: take one of the system's own
        if (const group *g = getgrnam("uucp"))
            gid = g->gr_gid;
    ASSERT_EQ(chown(path, geteuid(), gid), 0);
    ASSERT_EQ(chmod(path, 0660), 0);
    const group *g = getgrgid(gid);
    ASSERT_NE(g, nullptr);
    std::string advice = PosixSerialBackend().openAdvice(RS232_ERR_PERMISSION, path);
    if (gid != 0) {
        EXPECT_NE(advice.find("group \"" + std::string(g->gr_name) + "\""), std::string::npos)
            << advice;
        EXPECT_NE(advice.find("usermod -aG " + std::string(g->gr_name)), std::string::npos);
    }
    ASSERT_EQ(chmod(path, 0600), 0); // the owner alone
    advice = PosixSerialBackend().openAdvice(RS232_ERR_PERMISSION, path);
    EXPECT_NE(advice.find("Only "), std::string::npos) << advice;
    EXPECT_NE(advice.find("udev"), std::string::npos) << advice;
    unlink(path);
}

} // namespace
