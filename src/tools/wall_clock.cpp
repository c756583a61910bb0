#include "tools/wall_clock.h"

#include "platform/runtime.h"

QDateTime WallClockOf(long long monotonicMs) {
    // Taken once: read afresh for each moment, the two clocks' readings would jitter by a
    // millisecond and put some moments out of order.
    static const long long offsetMs = QDateTime::currentMSecsSinceEpoch() - MonotonicClockMs();
    return QDateTime::fromMSecsSinceEpoch(monotonicMs + offsetMs);
}
