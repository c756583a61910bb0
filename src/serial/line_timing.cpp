/*
 * Derives rounded multi-character durations, and keeps the fitted reply margin as a ring of recent
 * reply waits whose slowest sets the margin.
 */
#include "serial/line_timing.h"

#include <algorithm>

long long LineTiming::charactersUs(int tenths) const {
    // Rounds up: at 573 us a character, 15 tenths gives (8595 + 9) / 10 = 860 us.
    return (characterUs() * tenths + 9) / 10;
}

void FittedTimeout::answered(long long waitUs) {
    // Once the ring is full, the oldest slot is overwritten; a negative wait counts as 0.
    waits_[static_cast<size_t>(next_)] = std::max(0LL, waitUs);
    next_ = (next_ + 1) % static_cast<int>(waits_.size());
    count_ = std::min(count_ + 1, static_cast<int>(waits_.size()));
    widened_ = 0;
}

void FittedTimeout::unanswered() {
    widened_ = std::min(widened_ + 1, 5); // 32 x 100 ms is past the bound already
}

long long FittedTimeout::marginUs() const {
    if (count_ == 0)
        return timing::LONGEST_FITTED_MARGIN_US;
    long long slowest = *std::max_element(waits_.begin(), waits_.begin() + count_);
    long long margin =
        std::max(timing::FITTED_MARGIN_FACTOR * slowest, timing::SHORTEST_FITTED_MARGIN_US);
    // Worked: a slowest wait of 40 ms gives 120 ms, and two misses shift that to 480 ms.
    return std::min(margin << widened_, timing::LONGEST_FITTED_MARGIN_US);
}

void FittedTimeout::reset() {
    // waits_ is left as it is: with count_ at 0, marginUs never reads it.
    count_ = 0;
    next_ = 0;
    widened_ = 0;
}
