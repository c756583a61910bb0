// The serial layer of the platform on real pseudo-terminals: the port table, a round
// trip, exclusive use, a far end that hangs up, refused settings.
#include "platform/posix_serial.h"
#include "platform/rs232lib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

class SerialPorts : public ::testing::Test {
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

TEST_F(SerialPorts, NamedDevicesComeFirstInTheTable) {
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

TEST_F(SerialPorts, PseudoTerminalRoundTripExclusiveAndHangUp) {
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
    usleep(20000);
    EXPECT_EQ(read(pty.master, got, sizeof got), 2);
    EXPECT_EQ(GetInQLen(7), 0);
    ASSERT_EQ(write(pty.master, "abc", 3), 3);
    usleep(20000);
    EXPECT_EQ(GetInQLen(7), 3);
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

TEST_F(SerialPorts, RefusedSettingsAndMissingDevices) {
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

} // namespace
