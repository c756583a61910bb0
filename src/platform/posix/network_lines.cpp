#include "network_lines.h"

#include "platform/network_ports.h"
#include "platform/runtime.h"
#include "platform/telnet_com_port.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A slot whose fd is -1 is free, which is what Line{} resets it to.
struct Line {
    int fd = -1;
    std::unique_ptr<TelnetComPort> telnet; // rfc2217://; none for tcp://
};

std::mutex linesMutex;
// Indexed directly by port number 1..RS232_MAX_PORT, so slot 0 stays unused.
std::array<Line, RS232_MAX_PORT + 1> lines;
// An empty reason means the connection itself failed, so OpenAdvice falls back to text chosen by
// status code; success erases the entry.
std::map<std::string, std::string> whyNotOpened; // by device: the last opening's reason

// Out-of-range port numbers read as -1, the same as a closed port, so every caller needs only one
// check.
int fdOf(int port) {
    std::lock_guard<std::mutex> lock(linesMutex);
    return port >= 1 && port <= RS232_MAX_PORT ? lines[port].fd : -1;
}

// The server closed the connection, or it broke.
bool closedByPeer(int fd) {
    // A zero time-out makes this a snapshot that never waits. POLLRDHUP reports that the server
    // shut its sending side even while unread data remains. A failing poll also counts as closed.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

namespace network_lines {

bool Holds(int port) {
    return fdOf(port) >= 0;
}

int Open(int port, const std::string &device, long baud, int parity, int dataBits, int stopBits) {
    // Its RS232_ERR_NOT_OPEN on a free slot is ignored on purpose.
    Close(port); // opening an open port reopens it
    std::string why;
    NetworkAddress address = ParseNetworkAddress(device, &why);
    if (address.kind == NetworkKind::None) {
        std::lock_guard<std::mutex> lock(linesMutex);
        whyNotOpened[device] = why;
        return RS232_ERR_BAD_PORT;
    }
    // The clock starts before connecting, so the RFC 2217 set-up only gets what the connection
    // left over.
    long long startedMs = MonotonicClockMs();
    int fd = ConnectToServer(address, NETWORK_CONNECT_TIMEOUT_MS);
    if (fd < 0) {
        std::lock_guard<std::mutex> lock(linesMutex);
        // Clearing the reason, instead of keeping an older parse message, makes OpenAdvice explain
        // this failure by its status code.
        whyNotOpened[device].clear();
        return fd;
    }
    std::unique_ptr<TelnetComPort> telnet;
    if (address.kind == NetworkKind::Rfc2217) {
        telnet = std::make_unique<TelnetComPort>();
        // The line set within what is left of the same time-out: an opening is said to
        // have failed within it, whatever the server does.
        int left = static_cast<int>(NETWORK_CONNECT_TIMEOUT_MS - (MonotonicClockMs() - startedMs));
        // The floor keeps a slow connection from leaving the negotiation no time: with 100 ms
        // left, it still gets 200.
        int status = telnet->start(fd, baud, parity, dataBits, stopBits, std::max(left, 200), &why);
        if (status != RS232_OK) {
            ::close(fd);
            std::lock_guard<std::mutex> lock(linesMutex);
            whyNotOpened[device] = why;
            return status;
        }
    }
    // The slot is filled only after every step succeeded, so a half-made line never shows as held.
    std::lock_guard<std::mutex> lock(linesMutex);
    lines[port].fd = fd;
    lines[port].telnet = std::move(telnet);
    whyNotOpened.erase(device);
    return RS232_OK;
}

int Close(int port) {
    std::lock_guard<std::mutex> lock(linesMutex);
    if (port < 1 || port > RS232_MAX_PORT || lines[port].fd < 0)
        return RS232_ERR_NOT_OPEN;
    ::close(lines[port].fd);
    lines[port] = Line{};
    return RS232_OK;
}

int Write(int port, const char *buffer, int count) {
    int fd = fdOf(port);
    if (fd < 0)
        return RS232_ERR_NOT_OPEN;
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        // Escaping runs under the lock because another thread's Close may reset the telnet object
        // at any time.
        bytes = lines[port].telnet ? TelnetComPort::escaped(buffer, count)
                                   : std::string(buffer, static_cast<size_t>(count));
    }
    // A request is a few bytes, far less than a socket's buffer: it goes whole, or the
    // connection is gone.
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE;
        // EAGAIN on the non-blocking socket ends the loop.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    // The caller's count is returned, not the escaped length, so a doubled byte is not reported to
    // the caller.
    if (done == bytes.size())
        return count;
    // A partial send gives 0, and nothing sent at all gives RS232_ERR_IO.
    return done == 0 ? RS232_ERR_IO : 0;
}

int Read(int port, char *buffer, int count) {
    int fd = fdOf(port);
    if (fd < 0)
        return RS232_ERR_NOT_OPEN;
    if (count == 0)
        return closedByPeer(fd) ? RS232_ERR_IO : 0;
    for (;;) {
        ssize_t n = ::recv(fd, buffer, static_cast<size_t>(count), MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard<std::mutex> lock(linesMutex);
            auto *bytes = reinterpret_cast<unsigned char *>(buffer);
            // takeData may return fewer bytes than were received, even 0, when the input held only
            // telnet negotiation.
            return lines[port].telnet ? lines[port].telnet->takeData(fd, bytes, static_cast<int>(n))
                                      : static_cast<int>(n);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // recv returning 0 means an orderly close by the server.
        return RS232_ERR_IO; // closed by the server, or broken
    }
}

int InputQueueLength(int port) {
    int fd = fdOf(port);
    if (fd < 0)
        return RS232_ERR_NOT_OPEN;
    int waiting = 0;
    // FIONREAD counts raw socket bytes, so on rfc2217 ports telnet commands are counted too.
    if (ioctl(fd, FIONREAD, &waiting) != 0)
        return RS232_ERR_IO;
    // Without this check a dead connection would look the same as an idle one, reporting 0
    // forever.
    if (waiting == 0 && closedByPeer(fd))
        return RS232_ERR_IO;
    return waiting;
}

int WaitForInput(int port, int timeoutMs) {
    int fd = fdOf(port);
    if (fd < 0)
        return RS232_ERR_NOT_OPEN;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : RS232_ERR_IO;
    // A hang-up also wakes poll, so 1 can mean the next Read returns an error rather than data.
    return ready > 0 ? 1 : 0;
}

int FlushInput(int port) {
    char discard[256];
    int n = 0;
    // The loop drains until Read finds nothing (0) or fails; a failure is passed on.
    while ((n = Read(port, discard, sizeof discard)) > 0) {
    }
    return n < 0 ? n : RS232_OK;
}

long long RoundTripUs(int port) {
    int fd = fdOf(port);
    tcp_info info{};
    socklen_t size = sizeof info;
    if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return 0;
    // tcpi_rtt is in microseconds; 0 stands for not open or not measurable.
    return info.tcpi_rtt;
}

std::string OpenAdvice(int status, const std::string &device) {
    if (!IsNetworkPort(device))
        return {};
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        auto why = whyNotOpened.find(device);
        if (why != whyNotOpened.end() && !why->second.empty()) {
            std::string sentence = why->second;
            // Uppercasing only the first character turns the stored reason into a sentence. A
            // reason that opens with a quote mark is left as it is.
            sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
            return sentence + (sentence.back() == '?' ? "" : ".");
        }
    }
    NetworkAddress address = ParseNetworkAddress(device);
    // For host "box" and service "4001", this gives "box port 4001".
    std::string where = address.host + " port " + address.service;
    switch (status) {
    case RS232_ERR_NO_HOST:
        return "Check the name " + address.host + " (or give the server's IP address).";
    case RS232_ERR_REFUSED:
        return "Nothing takes connections on " + where +
               ": check that the device server (ser2net, say) runs there, on that port.";
    case RS232_ERR_NO_ANSWER:
        return "No answer from " + where +
               " within 5 s: check the address, the network and any firewall between.";
    default:
        return {};
    }
}

} // namespace network_lines
