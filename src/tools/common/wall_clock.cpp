#include "tools/common/wall_clock.h"

#include "platform/runtime.h"

namespace {

long long offsetMs() {
    // Taken once: read afresh for each moment, the two clocks' readings would jitter by a
    // millisecond and put some moments out of order.
    static const long long offset = QDateTime::currentMSecsSinceEpoch() - MonotonicClockMs();
    return offset;
}

} // namespace

QDateTime WallClockOf(long long monotonicMs) {
    return QDateTime::fromMSecsSinceEpoch(monotonicMs + offsetMs());
}

long long MonotonicOfWallClock(long long epochMs) {
    return epochMs - offsetMs();
}
