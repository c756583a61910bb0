// Serial half of the platform layer: ports addressed by number (1 to 20).
//
// Every operation returns a negative status on failure; ReturnRS232Err gives the status
// of the calling thread's last operation. The operations dispatch to a backend that the
// program chooses once at start (real serial devices); tests may stand a scripted one in.
#pragma once

#include <string>
#include <vector>

constexpr int RS232_MAX_PORT = 20;

// Status codes (negative = error).
constexpr int RS232_OK = 0;
constexpr int RS232_ERR_BAD_PORT = -2;    // no such port number / no device mapped to it
constexpr int RS232_ERR_NOT_OPEN = -3;    // the port is not open
constexpr int RS232_ERR_OPEN_FAILED = -4; // the device could not be opened
constexpr int RS232_ERR_PERMISSION = -5;  // the device refused us (access rights)
constexpr int RS232_ERR_BUSY = -6;        // another program holds the device
constexpr int RS232_ERR_BAD_SETTING = -7; // baud rate, parity, data or stop bits refused
constexpr int RS232_ERR_IO = -8;          // read or write failed (device gone)
constexpr int RS232_ERR_BAD_ARGUMENT = -9;
constexpr int RS232_ERR_NO_BACKEND = -10; // the program installed no serial layer
constexpr int RS232_ERR_NO_HOST = -11;    // a network port's host name does not resolve
constexpr int RS232_ERR_REFUSED = -12;    // a network port's server refused the connection
constexpr int RS232_ERR_NO_ANSWER = -13;  // a network port's server did not answer in time

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
// Queues count bytes for sending; returns how many it accepted, negative on error.
int ComWrt(int port, const char *buffer, int count);
// Reads up to count bytes that have arrived; returns the count, negative on error.
int ComRd(int port, char *buffer, int count);
int GetInQLen(int port);
// Waits up to timeoutMs for input on port: 1 once some has arrived (or the device has
// gone, which the next read reports), 0 if none came, negative on error.
int ComWaitForInput(int port, int timeoutMs);
int FlushInQ(int port);
int FlushOutQ(int port);
int SetComTime(int port, double timeoutSeconds);
int ReturnRS232Err();
// How many characters have arrived with a parity error since the port was opened (0 where
// the device cannot tell, as on pseudo-terminals).
int ComParityErrors(int port);
// The round trip of a port reached over the network (microseconds); 0 for a device.
long long ComRoundTripUs(int port);
// A readable explanation of a status code.
std::string RS232ErrorText(int status);
// Why opening port failed with status, and what the user can do about it: the device and
// the cause, plus the system's advice where it has some.
std::string RS232OpenFailureText(int port, int status);

// ---- Port table: which device a port number stands for ----

struct SerialPortInfo {
    int number = 0;          // 1 to 20
    std::string device;      // e.g. /dev/ttyUSB0
    std::string description; // e.g. "FTDI FT232R USB UART", empty if the system gives none
};

// Whether a device name is a network address ("tcp://HOST:PORT", "rfc2217://HOST:PORT"):
// a serial line reached through a serial device server.
bool IsNetworkPort(const std::string &device);

// Devices named by the user (--port) come first, in the order given.
void AddSerialDevice(const std::string &device);
// Rescans the system's serial devices after the named ones. Returns the table, numbered
// from 1; at most 20 entries.
std::vector<SerialPortInfo> RefreshSerialPorts();
std::vector<SerialPortInfo> SerialPorts();
// The device a port number stands for now, or "" if none.
std::string SerialDeviceForPort(int port);

// ---- Backends ----

class SerialBackend {
  public:
    virtual ~SerialBackend() = default;
    virtual int open(int port, const char *deviceName, long baudRate, int parity, int dataBits,
                     int stopBits, int inputQueueSize, int outputQueueSize) = 0;
    virtual int close(int port) = 0;
    virtual int write(int port, const char *buffer, int count) = 0;
    virtual int read(int port, char *buffer, int count) = 0;
    virtual int inputQueueLength(int port) = 0;
    // Without a way to wait on the device: look, sleep the time-out, look again.
    virtual int waitForInput(int port, int timeoutMs);
    virtual int flushInput(int port) = 0;
    virtual int flushOutput(int port) = 0;
    virtual int setTimeout(int port, double seconds) = 0;
    virtual int parityErrors(int) { return 0; }
    // The round trip of a port that is a network connection, in microseconds; 0 for a
    // device.
    virtual long long roundTripUs(int) { return 0; }

    // The serial devices the system reports, in the order to offer them (numbers unset).
    virtual std::vector<SerialPortInfo> systemPorts() { return {}; }
    // Whether two device names stand for the same device (links, for instance).
    virtual bool sameDevice(const std::string &a, const std::string &b) { return a == b; }
    // What the user can do about a failed open of device; "" when there is nothing to add.
    virtual std::string openAdvice(int, const std::string &) { return {}; }
};

// The program's own backend, chosen once at start (not owned).
void SetDefaultSerialBackend(SerialBackend *backend);
// A backend standing in for the default (tests; not owned); nullptr returns to the default.
void SetSerialBackend(SerialBackend *backend);
