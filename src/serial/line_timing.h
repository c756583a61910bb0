// Every timing figure of the line, from one place: those that follow from the open line's
// settings (a character, the 3.5-character frame gap, the time N bytes take), the
// system's fixed figures (the 100 ms pass, the 200 ms frame end, the 2000 ms reply
// time-out, the 10 s keep-alive), and our own (the back-off, the quiet after an opening,
// the silence learned from a slow bus, the time-out fitted to the line). Everything on
// one monotonic microsecond clock.
#pragma once

#include "serial/line_settings.h"

#include <array>

namespace timing {

// The system's own figures.
constexpr long long PASS_US = 100'000;              // the communication thread's pass
constexpr long long FRAME_END_SILENCE_US = 200'000; // a reply ends after more than this
constexpr long long REPLY_TIMEOUT_US = 2'000'000;   // a request is given up after more
constexpr long long KEEP_ALIVE_US = 10'000'000;     // the password again
constexpr long long BEFORE_PASSWORD_US = 100'000;   // the locked loop's wait before it

// Ours, beside the system.
constexpr long long BACK_OFF_US = 100'000;                // the same request after a failure
constexpr long long AFTER_OPENING_US = 50'000;            // the first request after an opening
constexpr long long FIRST_LEARNED_GAP_US = 5'000;         // a slow bus turnaround, learned...
constexpr long long LONGEST_LEARNED_GAP_US = 20'000;      // ... doubling up to this
constexpr long long GAP_JITTER_US = 1'000;                // silences this close count as the same
constexpr long long LONGEST_SILENCE_WAIT_US = 250'000;    // a line never silent is written to
constexpr long long LOOK_AGAIN_US = 20'000;               // the fast rhythm looks at the port again
constexpr long long SHORTEST_FITTED_MARGIN_US = 100'000;  // the fitted time-out's margin...
constexpr long long LONGEST_FITTED_MARGIN_US = 2'000'000; // ... within these bounds
constexpr int FITTED_MARGIN_FACTOR = 3;                   // times the slowest reply seen lately
constexpr int TRIES = 3;                                  // a request, where we set the rhythm
// Where we set the rhythm: a request is not started if its time-out could put the next
// password further than this from the last (10.5 s less what the password's write takes).
constexpr long long KEEP_ALIVE_LATEST_US = 10'400'000;
// A keep-alive asked for this soon after the password went out ahead of its time is the
// one that password stood for.
constexpr long long KEEP_ALIVE_STOOD_FOR_US = 1'000'000;

} // namespace timing

// What follows from the open line's settings.
class LineTiming {
  public:
    explicit LineTiming(const LineSettings &settings = {}) : settings_(settings) {}
    // One character: start, data, parity and stop bits, rounded up.
    long long characterUs() const { return settings_.characterUs(); }
    // 1.5 characters: the longest pause within a frame.
    long long charactersUs(int tenths) const;
    // The silence between two frames: 3.5 characters, never under 1750 us.
    long long frameGapUs() const { return settings_.frameGapUs(); }
    // The time count bytes take on the line.
    long long bytesUs(int count) const { return count * characterUs(); }

  private:
    LineSettings settings_;
};

// The reply time-out fitted to the line, where we set the rhythm (fast live data, the
// jobs): a reply not begun within its request's byte time, the bus turnaround and a
// margin is given up. The margin is three times the slowest wait for a reply among the
// last 32 answered, never under 100 ms nor over 2000 ms (2000 ms until one is answered).
// Each request left unanswered doubles it until the next answer (within the same
// bounds): a controller grown slower is still heard, and learned from.
class FittedTimeout {
  public:
    // A reply began waitUs after its request's last byte left.
    void answered(long long waitUs);
    // A request had no answer in time.
    void unanswered();
    // The margin now: a reply's first byte must come within the request's bytes on the
    // line, the bus turnaround and this.
    long long marginUs() const;
    // Forgets what it learned (a new port).
    void reset();

  private:
    std::array<long long, 32> waits_{};
    int count_ = 0;
    int next_ = 0;
    int widened_ = 0; // doublings since the last answer
};
