// Serial lines reached over the network through a serial device server (an industrial box
// that puts a serial port on Ethernet, or ser2net on a small board at the bench):
//   tcp://HOST:PORT      the serial bytes carried as they are ("RTU over TCP")
//   rfc2217://HOST:PORT  Telnet with COM-port control (RFC 2217), which also sets the
//                        line (baud rate, data bits, parity, stop bits) on the far side
// A network port carries no credentials: the server belongs on a trusted network, or at
// the far end of an SSH tunnel. Nothing here ever listens on a port.
#pragma once

#include <memory>
#include <string>

enum class NetworkKind { None, Raw, Rfc2217 };

struct NetworkAddress {
    NetworkKind kind = NetworkKind::None;
    std::string host;
    std::string service; // the port number, as given
};

// "tcp://bench-pi:4001" and "rfc2217://[::1]:4002" are network ports; anything else (a
// device path) has kind None. A network port without a host or a port number is refused,
// with why.
NetworkAddress ParseNetworkAddress(const std::string &device, std::string *why = nullptr);

// How long an opening may take (the name resolved, the connection made, an RFC 2217
// server's line set), so that a failure is said within 5 s of asking.
constexpr int NETWORK_CONNECT_TIMEOUT_MS = 4500;

// Connects to address within timeoutMs: a connected, non-blocking socket, or a negative
// status (RS232_ERR_NO_HOST, RS232_ERR_REFUSED, RS232_ERR_NO_ANSWER, RS232_ERR_OPEN_FAILED).
int ConnectToServer(const NetworkAddress &address, int timeoutMs);

// Whether a server that went away is back, found without waiting: each look starts a
// connection or sees whether the one started has been made (and closes it again).
class ServerProbe {
  public:
    explicit ServerProbe(std::string device);
    ~ServerProbe();
    ServerProbe(const ServerProbe &) = delete;
    ServerProbe &operator=(const ServerProbe &) = delete;
    // true once a connection to the server has been made.
    bool answered();

  private:
    std::string device_;
    int fd_ = -1;
    long long startedMs_ = 0;
};
