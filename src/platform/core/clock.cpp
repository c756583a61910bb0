// Sleep and the monotonic clock, both of which tests may replace with a virtual clock.
#include "platform/runtime.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex clockMutex;
std::function<long long()> clockSource;
std::function<void(int)> sleepHook;
} // namespace

void Sleep(int milliseconds) {
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        hook = sleepHook;
    }
    if (hook)
        hook(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepHook(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> lock(clockMutex);
    sleepHook = std::move(hook);
}

long long MonotonicClockMs() {
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (clockSource)
            return clockSource();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long MonotonicClockUs() {
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (clockSource)
            return clockSource() * 1000;
    }
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetClockSource(std::function<long long()> source) {
    std::lock_guard<std::mutex> lock(clockMutex);
    clockSource = std::move(source);
}
