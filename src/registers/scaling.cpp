/*
 * Converts between raw register counts and page units with each record's scale pair, and takes
 * integer parts of doubles without overflow.
 */
#include "registers/scaling.h"

#include <algorithm>
#include <climits>

double ScaledValue(const DataItem &record, double raw) {
    return raw * static_cast<double>(record.fullScale) / static_cast<double>(record.rawScale);
}

double RawValue(const DataItem &record, double display) {
    return display * static_cast<double>(record.rawScale) / static_cast<double>(record.fullScale);
}

long long TruncatedWhole(double value) {
    constexpr double LIMIT = 4611686018427387904.0; // 2^62
    // NaN is the only value that is not equal to itself.
    if (value != value)
        return 0;
    return static_cast<long long>(std::clamp(value, -LIMIT, LIMIT));
}

int TruncatedInt(double value) {
    return static_cast<int>(std::clamp<long long>(TruncatedWhole(value), INT_MIN, INT_MAX));
}

uint16_t RegisterWord(double value) {
    // Masking keeps the low two's-complement bits: -1 becomes 0xFFFF, and 70000 becomes 4464.
    return static_cast<uint16_t>(TruncatedWhole(value) & 0xFFFF);
}
