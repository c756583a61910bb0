#include "serial/line_settings.h"

#include <algorithm>

namespace {

constexpr long long SHORTEST_FRAME_GAP_US = 1750;

long rateOf(const LineSettings &s) {
    return s.baud > 0 ? s.baud : 19200; // unset: the controller's own rate
}

int bitsPerCharacter(const LineSettings &s) {
    return 1 + (s.dataBits > 0 ? s.dataBits : 8) + (s.parity > 0 ? 1 : 0) +
           (s.stopBits > 0 ? s.stopBits : 1);
}

// characters x bits / rate, in microseconds, rounded up (tenths of a character).
long long durationUs(const LineSettings &s, int tenthsOfCharacters) {
    long long rate = rateOf(s);
    return (bitsPerCharacter(s) * 100'000LL * tenthsOfCharacters + rate - 1) / rate;
}

} // namespace

long long LineSettings::characterUs() const {
    return durationUs(*this, 10);
}

long long LineSettings::frameGapUs() const {
    return std::max(SHORTEST_FRAME_GAP_US, durationUs(*this, 35));
}
