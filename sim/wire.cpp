#include "wire.h"

#include <algorithm>

namespace qensim {

namespace {

double ms(WireClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

Wire::Wire(WireOptions options) : options_(options) {}

bool Wire::requestBytes(size_t count, WireClock::duration *onLine) {
    auto now = WireClock::now();
    *onLine = options_.lineTiming ? WireClock::duration(CHARACTER_TIME * static_cast<long>(count))
                                  : WireClock::duration{};
    std::lock_guard<std::mutex> lock(mutex_);
    // Bytes within a frame gap of the last ones belong to the same request.
    bool newFrame =
        lastRequestByte_ == WireClock::time_point{} || now - lastRequestByte_ > FRAME_GAP;
    lastRequestByte_ = now + *onLine;
    if (newFrame) {
        ++stats_.requests;
        if (lastEnd_ != WireClock::time_point{}) {
            double gap = ms(now - lastEnd_);
            stats_.gapsMs.push_back(gap);
            if (stats_.shortestGapMs < 0 || gap < stats_.shortestGapMs)
                stats_.shortestGapMs = gap;
            if (now - lastEnd_ < FRAME_GAP)
                ++stats_.underFrameGap;
        }
        auto turnaround =
            options_.turnaroundMs < 0
                ? std::chrono::duration_cast<WireClock::duration>(FRAME_GAP)
                : std::chrono::duration_cast<WireClock::duration>(
                      std::chrono::duration<double, std::milli>(options_.turnaroundMs));
        losing_ = lastReplyEnd_ != WireClock::time_point{} && now - lastReplyEnd_ < turnaround;
        if (losing_)
            ++stats_.ignored;
    }
    lastEnd_ = std::max(lastEnd_, now + *onLine);
    return !losing_;
}

// When a byte that is on the line at onLine reaches the tool: at once, or at the next tick
// of the adapter's latency timer (which ticks every latency since it was plugged in).
WireClock::time_point Wire::handedOver(WireClock::time_point onLine) const {
    auto latency = std::chrono::milliseconds(options_.adapterLatencyMs);
    if (latency.count() <= 0)
        return onLine;
    auto ticks = (onLine - epoch_ + latency - WireClock::duration(1)) / latency;
    return epoch_ + latency * ticks;
}

std::vector<Delivery> Wire::reply(size_t count) {
    auto start = WireClock::now();
    auto character =
        options_.lineTiming ? WireClock::duration(CHARACTER_TIME) : WireClock::duration{};
    auto onLine = [&](size_t i) { return start + character * static_cast<long>(i + 1); };
    std::vector<Delivery> deliveries;
    for (size_t i = 0; i < count; ++i) {
        auto at = handedOver(onLine(i));
        bool startAnother = deliveries.empty() || deliveries.back().at != at;
        if (!deliveries.empty() && deliveries.back().count == ADAPTER_PACKET) {
            // The adapter's buffer filled: handed over as its last byte came.
            Delivery &full = deliveries.back();
            full.at = std::min(full.at, onLine(full.from + full.count - 1));
            startAnother = true;
        }
        if (startAnother)
            deliveries.push_back({at, i, 0});
        ++deliveries.back().count;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    lastReplyEnd_ = start + character * static_cast<long>(count);
    lastEnd_ = std::max(lastEnd_, lastReplyEnd_);
    ++stats_.replies;
    return deliveries;
}

WireStats Wire::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

} // namespace qensim
