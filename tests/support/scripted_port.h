// A serial port played from a script, on a virtual clock: bytes become readable at the
// times they are scheduled for, writes are recorded, failures can be injected.
#pragma once

#include "platform/rs232lib.h"
#include "platform/runtime.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// A millisecond clock that starts at 1000 and moves only when told to. While one exists, the
// runtime reads its time from now() and its sleeps call advance(), so a test's Sleep(100) returns
// at once with the clock 100 ms later. The destructor sets both hooks to null, whichever clock set
// them.
class VirtualClock {
  public:
    VirtualClock() {
        SetClockSource([this] { return now(); });
        SetSleepHook([this](int ms) { advance(ms); });
    }
    ~VirtualClock() {
        SetClockSource(nullptr);
        SetSleepHook(nullptr);
    }
    long long now() const {
        // The lock lets the test and whichever thread runs the hooks read and move the time
        // together.
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void advance(long long ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += ms;
    }

  private:
    mutable std::mutex mutex_;
    long long now_ = 1000;
};

// Registered as the serial backend for its whole life; each call takes the mutex, since the
// communication thread and the test both use it. Scheduled bytes wait in one queue in the order
// arrive() added them.
class ScriptedPort : public SerialBackend {
  public:
    using Bytes = std::vector<unsigned char>;

    ScriptedPort() { SetSerialBackend(this); }
    ~ScriptedPort() override { SetSerialBackend(nullptr); }

    // Bytes that arrive at virtual time atMs (MonotonicClockMs).
    void arrive(long long atMs, const Bytes &bytes) {
        // Read takes bytes only from the front and stops at the first one not yet due, so calls
        // should come in time order. Example: arrive(2000, {1}) then arrive(1500, {2}), read at
        // 1600: nothing, because the front byte is due at 2000.
        std::lock_guard<std::mutex> lock(mutex_);
        for (unsigned char b : bytes)
            pending_.push_back({atMs, b});
    }

    int open(int port, const char *, long baud, int parity, int dataBits, int stopBits, int,
             int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        opens.push_back({port, baud, parity, dataBits, stopBits});
        // A refused open is still recorded in opens, but openPort keeps its value.
        if (openResult != 0)
            return openResult;
        openPort = port;
        return 0;
    }
    int close(int port) override {
        std::lock_guard<std::mutex> lock(mutex_);
        closes.push_back(port);
        if (closeResult != 0)
            return closeResult;
        // Closing some other port leaves the open one open.
        if (port == openPort)
            openPort = 0;
        return 0;
    }
    int write(int port, const char *buffer, int count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Writes to a port that is not open are refused and not recorded.
        if (port != openPort)
            return RS232_ERR_NOT_OPEN;
        writes.emplace_back(buffer, buffer + count);
        writeTimes.push_back(MonotonicClockMs());
        // The whole frame is still recorded; only the count returned is short, e.g. 8 bytes asked,
        // 4 returned.
        if (shortWrites > 0) {
            --shortWrites;
            return count / 2;
        }
        return count;
    }
    int read(int port, char *buffer, int count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != openPort)
            return RS232_ERR_NOT_OPEN;
        if (failReads > 0) {
            --failReads;
            return RS232_ERR_IO;
        }
        int n = 0;
        long long now = MonotonicClockMs();
        // Example: bytes due at 1000 and 1200, read of 10 at 1100: one byte returned, the other
        // stays queued.
        while (n < count && !pending_.empty() && pending_.front().at <= now) {
            buffer[n++] = static_cast<char>(pending_.front().byte);
            pending_.pop_front();
        }
        return n;
    }
    int inputQueueLength(int port) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port != openPort)
            return RS232_ERR_NOT_OPEN;
        long long now = MonotonicClockMs();
        int n = 0;
        for (const auto &p : pending_)
            if (p.at <= now)
                ++n;
        return n;
    }
    // As poll does: back as soon as the next byte is due, or after the time-out.
    int waitForInput(int port, int timeoutMs) override {
        long long now = MonotonicClockMs(), next = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (port != openPort)
                return RS232_ERR_NOT_OPEN;
            waits.push_back(timeoutMs);
            // The earliest due time over the whole queue, not only its front.
            for (const auto &p : pending_)
                if (next < 0 || p.at < next)
                    next = p.at;
        }
        // The lock is already released here, so the port is not held while sleeping.
        if (next >= 0 && next <= now)
            return 1;
        // Example at now 1000 with the next byte due at 1150: a 200 ms time-out sleeps 150 and
        // returns 1, a 100 ms one sleeps 100 and returns 0. With nothing queued it sleeps the full
        // time-out.
        bool comes = next >= 0 && next - now <= timeoutMs;
        Sleep(static_cast<int>(comes ? next - now : timeoutMs));
        return comes ? 1 : 0;
    }
    int flushInput(int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++inputFlushes;
        long long now = MonotonicClockMs();
        // Only bytes already due are dropped; bytes scheduled later still arrive.
        while (!pending_.empty() && pending_.front().at <= now)
            pending_.pop_front();
        return 0;
    }
    int flushOutput(int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++outputFlushes;
        return 0;
    }
    int setTimeout(int, double seconds) override {
        std::lock_guard<std::mutex> lock(mutex_);
        timeout = seconds;
        // The requested seconds are kept in timeout even when timeoutResult injects a failure.
        return timeoutResult;
    }
    int parityErrors(int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return parityErrorCount;
    }
    // The system's advice on a failed open comes from the real backend, if one is given.
    std::string openAdvice(int status, const std::string &device) override {
        // Without an advisor there is no advice: an empty string.
        return advisor ? advisor->openAdvice(status, device) : std::string();
    }

    struct Open {
        int port;
        long baud;
        int parity;
        int dataBits;
        int stopBits;
    };
    std::vector<Open> opens;
    std::vector<int> closes;
    std::vector<Bytes> writes;
    std::vector<long long> writeTimes;
    std::vector<int> waits; // the time-outs of waitForInput, in order
    // 0 means no port is open.
    int openPort = 0;
    // A nonzero value is returned by open, close or setTimeout in place of success.
    int openResult = 0;
    int closeResult = 0;
    int timeoutResult = 0;
    int shortWrites = 0; // the next writes accept only half the bytes
    int failReads = 0;   // the next reads fail
    int inputFlushes = 0;
    int outputFlushes = 0;
    double timeout = 0;
    SerialBackend *advisor = nullptr;
    int parityErrorCount = 0; // characters the line reported with a parity error

  private:
    // One scheduled byte with the virtual time from which it can be read.
    struct Pending {
        long long at;
        unsigned char byte;
    };
    std::mutex mutex_;
    std::deque<Pending> pending_;
};
