// The serial backend's operations for ports that are network connections (tcp://,
// rfc2217://, platform/network_ports.h): the same contract as a device (never blocking
// but for the opening, which takes at most the connection time-out), over a socket.
#pragma once

#include "platform/rs232lib.h"

#include <string>

namespace network_lines {

// Whether port is a network connection now.
bool Holds(int port);
int Open(int port, const std::string &device, long baud, int parity, int dataBits, int stopBits);
int Close(int port);
int Write(int port, const char *buffer, int count);
int Read(int port, char *buffer, int count);
int InputQueueLength(int port);
int WaitForInput(int port, int timeoutMs);
int FlushInput(int port);
// The connection's smoothed round trip, as the system's TCP measures it.
long long RoundTripUs(int port);
// What the user can do about a failed opening of device ("" if it is no network port).
std::string OpenAdvice(int status, const std::string &device);

} // namespace network_lines
