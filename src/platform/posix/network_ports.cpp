#include "platform/network_ports.h"

#include "platform/rs232lib.h"
#include "platform/runtime.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A host name looked up on a thread of its own: the C library's lookup has no time-out
// of its own, and a caller must never wait longer than the connection may take. A lookup
// given up on finishes alone and is then forgotten.
class NameLookup {
  public:
    static std::shared_ptr<NameLookup> start(const NetworkAddress &address) {
        auto lookup = std::make_shared<NameLookup>();
        std::thread([lookup, address] { lookup->run(address); }).detach();
        return lookup;
    }
    // Waits up to timeoutMs: true once the lookup has ended.
    bool wait(int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done_; });
    }
    // 0 and the addresses, or the resolver's error (once ended).
    int status(std::vector<sockaddr_storage> *addresses, std::vector<socklen_t> *lengths) {
        std::lock_guard<std::mutex> lock(mutex_);
        *addresses = addresses_;
        *lengths = lengths_;
        return status_;
    }

  private:
    void run(const NetworkAddress &address) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        int status = getaddrinfo(address.host.c_str(), address.service.c_str(), &hints, &found);
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        for (addrinfo *a = found; a; a = a->ai_next) {
            sockaddr_storage storage{};
            std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
            addresses_.push_back(storage);
            lengths_.push_back(a->ai_addrlen);
        }
        if (found)
            freeaddrinfo(found);
        done_ = true;
        ended_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    int status_ = 0;
    std::vector<sockaddr_storage> addresses_;
    std::vector<socklen_t> lengths_;
};

// A connection being made to one address: the socket, or -1 with errno set.
int startConnecting(const sockaddr_storage &address, socklen_t length) {
    int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 ||
        errno == EINPROGRESS)
        return fd;
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// Waits up to timeoutMs for a connection being made: 0 once made, else the error (or
// ETIMEDOUT).
int connectionResult(int fd, int timeoutMs) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready == 0)
        return ETIMEDOUT;
    if (ready < 0)
        return errno;
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

// A controller's request is a few bytes: sent at once, not held back to fill a packet.
// A server that vanishes without closing (its cable pulled) is found within seconds.
void tuneConnection(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    int idle = 2, interval = 1, count = 3;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

} // namespace

NetworkAddress ParseNetworkAddress(const std::string &device, std::string *why) {
    NetworkAddress address;
    NetworkKind kind = NetworkKind::None;
    std::string rest;
    for (auto [scheme, k] : {std::pair<const char *, NetworkKind>{"tcp://", NetworkKind::Raw},
                             {"rfc2217://", NetworkKind::Rfc2217}})
        if (device.rfind(scheme, 0) == 0) {
            kind = k;
            rest = device.substr(std::string(scheme).size());
        }
    if (kind == NetworkKind::None)
        return address;
    // [IPv6]:port, or host:port.
    std::string host, service;
    if (!rest.empty() && rest[0] == '[') {
        size_t close = rest.find(']');
        if (close != std::string::npos && rest.compare(close + 1, 1, ":") == 0) {
            host = rest.substr(1, close - 1);
            service = rest.substr(close + 2);
        }
    } else if (size_t colon = rest.rfind(':'); colon != std::string::npos) {
        host = rest.substr(0, colon);
        service = rest.substr(colon + 1);
    }
    bool number = !service.empty() && service.size() <= 5 &&
                  service.find_first_not_of("0123456789") == std::string::npos &&
                  std::stoi(service) >= 1 && std::stoi(service) <= 65535;
    if (host.empty() || !number) {
        if (why)
            *why = "\"" + device + "\" is not a network port: write it as " +
                   device.substr(0, device.find("//") + 2) + "HOST:PORT, for example " +
                   device.substr(0, device.find("//") + 2) + "192.168.1.20:4001";
        return address;
    }
    address.kind = kind;
    address.host = host;
    address.service = service;
    return address;
}

int ConnectToServer(const NetworkAddress &address, int timeoutMs) {
    if (address.kind == NetworkKind::None)
        return RS232_ERR_BAD_PORT;
    long long deadline = MonotonicClockMs() + timeoutMs;
    std::shared_ptr<NameLookup> lookup = NameLookup::start(address);
    if (!lookup->wait(timeoutMs))
        return RS232_ERR_NO_ANSWER; // the name server did not answer in time
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
    if (lookup->status(&addresses, &lengths) != 0 || addresses.empty())
        return RS232_ERR_NO_HOST;
    int status = RS232_ERR_NO_ANSWER;
    for (size_t i = 0; i < addresses.size(); ++i) {
        int left = static_cast<int>(deadline - MonotonicClockMs());
        if (left <= 0)
            break;
        int fd = startConnecting(addresses[i], lengths[i]);
        int error = fd < 0 ? errno : connectionResult(fd, left);
        if (error == 0) {
            tuneConnection(fd);
            return fd;
        }
        if (fd >= 0)
            close(fd);
        if (error == ECONNREFUSED)
            status = RS232_ERR_REFUSED;
        else if (error != ETIMEDOUT && status != RS232_ERR_REFUSED)
            status = RS232_ERR_NO_ANSWER;
    }
    return status;
}

ServerProbe::ServerProbe(std::string device) : device_(std::move(device)) {}

ServerProbe::~ServerProbe() {
    if (fd_ >= 0)
        close(fd_);
}

bool ServerProbe::answered() {
    if (fd_ >= 0) {
        int error = connectionResult(fd_, 0);
        if (error == ETIMEDOUT && MonotonicClockMs() - startedMs_ < NETWORK_CONNECT_TIMEOUT_MS)
            return false; // still being made
        close(fd_);
        fd_ = -1;
        return error == 0;
    }
    // A new try: the name is looked up again (the server may have moved), briefly.
    NetworkAddress address = ParseNetworkAddress(device_);
    if (address.kind == NetworkKind::None)
        return false;
    std::shared_ptr<NameLookup> lookup = NameLookup::start(address);
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
    if (!lookup->wait(50) || lookup->status(&addresses, &lengths) != 0 || addresses.empty())
        return false;
    fd_ = startConnecting(addresses.front(), lengths.front());
    startedMs_ = MonotonicClockMs();
    return false;
}
