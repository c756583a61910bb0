// Serial ports over POSIX termios. Never blocks: reads take what has arrived, writes
// take what the output queue accepts. Works on pseudo-terminals, which ignore parity and
// have no modem lines, so neither is relied on. A port named by a network address is a
// connection to a serial device server instead (network_lines.h).
#include "platform/posix_serial.h"

#include "linux_ports.h"
#include "network_lines.h"
#include "platform/network_ports.h"
#include "platform/parity_marks.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// ---- Open ports ----

struct OpenPort {
    int fd = -1;
    std::string device;
    ParityMarkDecoder marks;
};

std::mutex portsMutex;
std::array<OpenPort, RS232_MAX_PORT + 1> ports;

speed_t speedFor(long baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return 0;
    }
}

int errnoStatus(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return RS232_ERR_PERMISSION;
    case EBUSY:
    case EWOULDBLOCK:
        return RS232_ERR_BUSY;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return RS232_ERR_BAD_PORT;
    default:
        return RS232_ERR_OPEN_FAILED;
    }
}

int configure(int fd, long baud, int parity, int dataBits, int stopBits) {
    speed_t speed = speedFor(baud);
    if (speed == 0 || parity < 0 || parity > 2 || (dataBits != 7 && dataBits != 8) ||
        (stopBits != 1 && stopBits != 2))
        return RS232_ERR_BAD_SETTING;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return RS232_ERR_OPEN_FAILED;
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= (dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    if (parity != 0)
        tio.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP);
    // With parity on, a character with a parity error is marked in the input rather than
    // passed on as if it were sound; the read takes the marks out and counts them.
    if (parity != 0)
        tio.c_iflag |= INPCK | PARMRK;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) == 0)
        return RS232_OK;
    // A pseudo-terminal drops the parity bit, and the C library reports that as a refusal
    // once the terminal already held it: what matters is that everything else was taken.
    termios applied{};
    const tcflag_t kept = CSIZE | CSTOPB | CREAD | CLOCAL;
    if (errno == EINVAL && parity != 0 && tcgetattr(fd, &applied) == 0 &&
        (applied.c_cflag & kept) == (tio.c_cflag & kept) && cfgetispeed(&applied) == speed &&
        applied.c_iflag == tio.c_iflag)
        return RS232_OK;
    return RS232_ERR_BAD_SETTING;
}

// A device whose other end went away (adapter unplugged, pty peer closed).
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class PosixBackend : public SerialBackend {
  public:
    int open(int port, const char *deviceName, long baud, int parity, int dataBits, int stopBits,
             int, int) override {
        std::string device = deviceName && *deviceName ? deviceName : SerialDeviceForPort(port);
        if (device.empty())
            return RS232_ERR_BAD_PORT;
        if (IsNetworkPort(device) || network_lines::Holds(port)) {
            close(port); // whichever kind it was
            if (IsNetworkPort(device))
                return network_lines::Open(port, device, baud, parity, dataBits, stopBits);
        }
        std::lock_guard<std::mutex> lock(portsMutex);
        if (ports[port].fd >= 0) { // opening an open port reopens it
            ::close(ports[port].fd);
            ports[port] = OpenPort{};
        }
        // Another program that has the device open would read the replies meant for us,
        // whatever locks it honours (root is not kept out by TIOCEXCL).
        if (!FindDeviceHolders(device).empty())
            return RS232_ERR_BUSY;
        int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errnoStatus(errno);
        // Exclusive use: another program (or another copy of this one) gets "busy".
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return RS232_ERR_BUSY;
        }
        ioctl(fd, TIOCEXCL); // refused by some drivers; the lock above still holds
        int status = configure(fd, baud, parity, dataBits, stopBits);
        if (status != RS232_OK) {
            ::close(fd);
            return status;
        }
        tcflush(fd, TCIOFLUSH);
        ports[port] = OpenPort{fd, device, ParityMarkDecoder()};
        return RS232_OK;
    }

    int close(int port) override {
        if (network_lines::Holds(port))
            return network_lines::Close(port);
        std::lock_guard<std::mutex> lock(portsMutex);
        int fd = fdOf(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        ports[port] = OpenPort{};
        return RS232_OK;
    }

    int write(int port, const char *buffer, int count) override {
        if (network_lines::Holds(port))
            return network_lines::Write(port, buffer, count);
        int fd = lockedFd(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        int done = 0;
        while (done < count) {
            ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(count - done));
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && done == 0)
                return RS232_ERR_IO;
            break; // the output queue is full: report what it took
        }
        return done;
    }

    int read(int port, char *buffer, int count) override {
        if (network_lines::Holds(port))
            return network_lines::Read(port, buffer, count);
        int fd = lockedFd(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        if (count == 0)
            return hungUp(fd) ? RS232_ERR_IO : 0;
        for (;;) {
            ssize_t n = ::read(fd, buffer, static_cast<size_t>(count));
            if (n > 0) {
                auto *bytes = reinterpret_cast<unsigned char *>(buffer);
                std::lock_guard<std::mutex> lock(portsMutex);
                return ports[port].marks.decode(bytes, static_cast<int>(n), bytes);
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return 0;
            // End of file or an error: the device is gone.
            return n == 0 && !hungUp(fd) ? 0 : RS232_ERR_IO;
        }
    }

    int inputQueueLength(int port) override {
        if (network_lines::Holds(port))
            return network_lines::InputQueueLength(port);
        int fd = lockedFd(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) != 0)
            return RS232_ERR_IO;
        if (waiting == 0 && hungUp(fd))
            return RS232_ERR_IO;
        return waiting;
    }

    // The lock is not held while waiting: a write from another thread goes out meanwhile.
    int waitForInput(int port, int timeoutMs) override {
        if (network_lines::Holds(port))
            return network_lines::WaitForInput(port, timeoutMs);
        int fd = lockedFd(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, timeoutMs);
        if (ready < 0)
            return errno == EINTR ? 0 : RS232_ERR_IO;
        return ready > 0 ? 1 : 0; // a hang-up counts: the next read reports it
    }

    int flushInput(int port) override {
        if (network_lines::Holds(port))
            return network_lines::FlushInput(port);
        int fd = lockedFd(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        tcflush(fd, TCIFLUSH);
        return RS232_OK;
    }

    int flushOutput(int port) override {
        if (network_lines::Holds(port))
            return RS232_OK; // what a socket has taken is on its way
        int fd = lockedFd(port);
        if (fd < 0)
            return RS232_ERR_NOT_OPEN;
        tcflush(fd, TCOFLUSH);
        return RS232_OK;
    }

    // Reads and writes never wait, so the time-out only has to be a sensible value.
    int setTimeout(int port, double seconds) override {
        if (lockedFd(port) < 0 && !network_lines::Holds(port))
            return RS232_ERR_NOT_OPEN;
        return seconds >= 0 ? RS232_OK : RS232_ERR_BAD_ARGUMENT;
    }

    int parityErrors(int port) override {
        std::lock_guard<std::mutex> lock(portsMutex);
        return fdOf(port) < 0 ? 0 : ports[port].marks.errors();
    }

    std::vector<SerialPortInfo> systemPorts() override { return ScanLinuxSerialPorts(); }

    long long roundTripUs(int port) override { return network_lines::RoundTripUs(port); }

    bool sameDevice(const std::string &a, const std::string &b) override {
        if (IsNetworkPort(a) || IsNetworkPort(b))
            return a == b;
        std::string canonical = CanonicalDevicePath(a);
        return !canonical.empty() && canonical == CanonicalDevicePath(b);
    }

    std::string openAdvice(int status, const std::string &device) override {
        if (IsNetworkPort(device))
            return network_lines::OpenAdvice(status, device);
        return LinuxOpenAdvice(status, device);
    }

  private:
    static int fdOf(int port) { return port >= 1 && port <= RS232_MAX_PORT ? ports[port].fd : -1; }
    static int lockedFd(int port) {
        std::lock_guard<std::mutex> lock(portsMutex);
        return fdOf(port);
    }
};

} // namespace

SerialBackend &PosixSerialBackend() {
    static PosixBackend backend;
    return backend;
}
