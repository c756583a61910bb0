// The local wall-clock time of a moment of the platform's monotonic clock (the journal's
// times), the same offset for every moment, so times read in order stay in order.
#pragma once

#include <QDateTime>

QDateTime WallClockOf(long long monotonicMs);
// The moment of the monotonic clock that WallClockOf turns into epochMs (milliseconds
// since 1970, UTC): how a recording's times stand beside the journal's.
long long MonotonicOfWallClock(long long epochMs);
