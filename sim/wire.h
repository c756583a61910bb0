// The wire between the tool's adapter and the controller, as timing: the pace of a
// 19200-baud line, the latency with which a USB adapter hands received bytes over, and
// the controller's bus turnaround (a request that starts too soon after its own reply is
// lost, as on an RS-485 line the controller still drives). It also measures what the line
// carries: the silence before each request.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace qensim {

using WireClock = std::chrono::steady_clock;

// One character at 19200 baud with start, parity and stop bits: 11 bits.
constexpr auto CHARACTER_TIME = std::chrono::nanoseconds(572917);
// The silence that ends a Modbus RTU frame: 3.5 characters.
constexpr auto FRAME_GAP = std::chrono::nanoseconds(2005208);
// A USB adapter's receive buffer: it hands bytes over when this many wait, or at its
// latency timer's tick.
constexpr size_t ADAPTER_PACKET = 62;

struct WireOptions {
    bool lineTiming = false;  // 19200 baud, 11 bits a character
    int adapterLatencyMs = 0; // 0: every byte handed over as it comes
    double turnaroundMs = -1; // < 0: 3.5 characters
};

// What the line has carried so far.
struct WireStats {
    int requests = 0;           // frames from the tool
    int ignored = 0;            // of them, lost: they came within the turnaround
    int replies = 0;            // frames to the tool
    int underFrameGap = 0;      // requests less than 3.5 characters after the last frame
    double shortestGapMs = -1;  // the shortest silence before a request (-1: none yet)
    std::vector<double> gapsMs; // the silence before each request, in order
};

// A piece of a reply to hand the tool at a time.
struct Delivery {
    WireClock::time_point at;
    size_t from, count;
};

class Wire {
  public:
    explicit Wire(WireOptions options);

    // Bytes from the tool arrived now. Returns false when they are to be lost (a request
    // begun within the turnaround after the controller's reply). Returns how long they
    // take on the line in *onLine.
    bool requestBytes(size_t count, WireClock::duration *onLine);
    // A reply of count bytes goes on the line now: when to hand which bytes to the tool.
    // Its end on the line is noted at once (it is known before the tool can see it).
    std::vector<Delivery> reply(size_t count);

    WireStats stats() const;

  private:
    WireClock::time_point handedOver(WireClock::time_point onLine) const;

    WireOptions options_;
    WireClock::time_point epoch_ = WireClock::now(); // the adapter's timer ticks from here
    mutable std::mutex mutex_;
    WireClock::time_point lastEnd_{};      // the last byte on the line, either way
    WireClock::time_point lastReplyEnd_{}; // the last byte of the controller's reply
    WireClock::time_point lastRequestByte_{};
    bool losing_ = false; // the request coming now is being lost
    WireStats stats_;
};

} // namespace qensim
