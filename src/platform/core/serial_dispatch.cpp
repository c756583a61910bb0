// The serial operations, dispatched to the backend in force, with the last status kept per
// thread for ReturnRS232Err.
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "serial_backend.h"

#include <atomic>

namespace {

// Both are atomics, so a backend installed on one thread is seen by dispatch on another without a
// lock; neither is owned or deleted here.
std::atomic<SerialBackend *> defaultBackend{nullptr};
std::atomic<SerialBackend *> standIn{nullptr};
// Kept per thread, so one thread's failure never changes what another thread reads from
// ReturnRS232Err; starts at 0.
thread_local int lastStatus = 0;

int record(int status) {
    // Only failures are kept: a non-negative result, such as 12 bytes read, is stored as 0 yet
    // still returned unchanged.
    lastStatus = status < 0 ? status : 0;
    return status;
}

} // namespace

SerialBackend *CurrentSerialBackend() {
    SerialBackend *b = standIn.load();
    return b ? b : defaultBackend.load();
}

void SetDefaultSerialBackend(SerialBackend *b) {
    defaultBackend = b;
}
void SetSerialBackend(SerialBackend *b) {
    standIn = b;
}

// One guard for every operation: no backend, no port.
#define WITH_BACKEND(b)                                                                            \
    SerialBackend *b = CurrentSerialBackend();                                                     \
    if (!b)                                                                                        \
    return record(RS232_ERR_NO_BACKEND)

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    // The macro expands to a declaration plus an early return, so it must open the function, and b
    // is in scope after it.
    WITH_BACKEND(b);
    // Only opening checks the range; the other operations pass port straight to the backend, which
    // decides what an unknown number means.
    if (port < 1 || port > RS232_MAX_PORT)
        return record(RS232_ERR_BAD_PORT);
    return record(b->open(port, deviceName, baudRate, parity, dataBits, stopBits, inputQueueSize,
                          outputQueueSize));
}

int CloseCom(int port) {
    WITH_BACKEND(b);
    return record(b->close(port));
}

int ComWrt(int port, const char *buffer, int count) {
    WITH_BACKEND(b);
    // A zero count passes the check and reaches the backend.
    if (!buffer || count < 0)
        return record(RS232_ERR_BAD_ARGUMENT);
    return record(b->write(port, buffer, count));
}

int ComRd(int port, char *buffer, int count) {
    WITH_BACKEND(b);
    if (!buffer || count < 0)
        return record(RS232_ERR_BAD_ARGUMENT);
    return record(b->read(port, buffer, count));
}

int GetInQLen(int port) {
    WITH_BACKEND(b);
    return record(b->inputQueueLength(port));
}

// At most one sleep of the whole timeoutMs, so input arriving 1 ms in is still seen only at the
// end. Example: 3 waiting gives 1 at once; 0 before and after the sleep gives 0; a negative length
// at either look is handed back as the status.
int SerialBackend::waitForInput(int port, int timeoutMs) {
    int waiting = inputQueueLength(port);
    if (waiting != 0)
        return waiting < 0 ? waiting : 1;
    Sleep(timeoutMs);
    waiting = inputQueueLength(port);
    return waiting < 0 ? waiting : waiting > 0 ? 1 : 0;
}

int ComWaitForInput(int port, int timeoutMs) {
    WITH_BACKEND(b);
    // A zero timeout is allowed; the default wait then looks twice around Sleep(0).
    if (timeoutMs < 0)
        return record(RS232_ERR_BAD_ARGUMENT);
    return record(b->waitForInput(port, timeoutMs));
}

int FlushInQ(int port) {
    WITH_BACKEND(b);
    return record(b->flushInput(port));
}

int FlushOutQ(int port) {
    WITH_BACKEND(b);
    return record(b->flushOutput(port));
}

int SetComTime(int port, double seconds) {
    WITH_BACKEND(b);
    return record(b->setTimeout(port, seconds));
}

int ReturnRS232Err() {
    // Reflects the last operation on this thread that went through record; ComParityErrors and
    // ComRoundTripUs do not, so they leave it as it was.
    return lastStatus;
}

int ComParityErrors(int port) {
    // Without a backend this reports 0 rather than an error status.
    SerialBackend *b = CurrentSerialBackend();
    return b ? b->parityErrors(port) : 0;
}

long long ComRoundTripUs(int port) {
    SerialBackend *b = CurrentSerialBackend();
    return b ? b->roundTripUs(port) : 0;
}

std::string RS232ErrorText(int status) {
    switch (status) {
    case RS232_OK:
        return "no error";
    case RS232_ERR_BAD_PORT:
        return "no serial device for this port number";
    case RS232_ERR_NOT_OPEN:
        return "the port is not open";
    case RS232_ERR_OPEN_FAILED:
        return "the device could not be opened";
    case RS232_ERR_PERMISSION:
        return "permission denied";
    case RS232_ERR_BUSY:
        return "the device is in use by another program";
    case RS232_ERR_BAD_SETTING:
        return "the device refused the line settings";
    case RS232_ERR_IO:
        return "input/output error";
    case RS232_ERR_BAD_ARGUMENT:
        return "bad argument";
    case RS232_ERR_NO_BACKEND:
        return "no serial layer";
    case RS232_ERR_NO_HOST:
        return "the host name is not known (it does not resolve)";
    case RS232_ERR_REFUSED:
        return "the server refused the connection";
    case RS232_ERR_NO_ANSWER:
        return "the server did not answer in time";
    default:
        // Unknown codes keep their number: -99 gives "serial error -99".
        return "serial error " + std::to_string(status);
    }
}

std::string RS232OpenFailureText(int port, int status) {
    // The device comes from the port table, so a port number not in the last refresh gets the
    // no-device text whatever the status.
    std::string device = SerialDeviceForPort(port);
    if (device.empty())
        return "No serial device is connected for this port. Plug in the USB-serial adapter "
               "and open the port again.";
    SerialBackend *b = CurrentSerialBackend();
    std::string advice = b ? b->openAdvice(status, device) : std::string();
    // For a bad port, the backend's advice replaces the generic text instead of following it.
    if (status == RS232_ERR_BAD_PORT)
        return device + ": " +
               (advice.empty() ? "no such device. Plug in the USB-serial adapter (or check the "
                                 "device's name), then open the port again."
                               : advice);
    // Example: "/dev/ttyUSB0: permission denied." then, when the backend has advice, a blank line
    // and that advice.
    std::string text = device + ": " + RS232ErrorText(status) + ".";
    if (!advice.empty())
        text += "\n\n" + advice;
    return text;
}
