// Sleep and the monotonic clock, both of which tests may replace with a virtual clock.
#include "platform/runtime.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// Guards both hooks. Sleep functions copy their hook under this lock and call it outside. The
// clock functions call clockSource with the lock held, so a source must not call back into these
// functions.
std::mutex clockMutex;
std::function<long long()> clockSource;
std::function<void(int)> sleepHook;
} // namespace

void Sleep(int milliseconds) {
    // A copy, so the hook runs without the lock and may itself replace the hook.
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

void SleepMicroseconds(long long microseconds) {
    if (microseconds <= 0)
        return;
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        hook = sleepHook;
    }
    if (hook)
        hook(static_cast<int>((microseconds + 999) / 1000));
    else
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void Waker::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is set under the lock, so a wake that comes before the wait starts is not lost.
        pending_ = true;
    }
    woken_.notify_all();
}

bool RestUnlessWoken(Waker &waker, long long milliseconds) {
    bool virtualClock;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        virtualClock = static_cast<bool>(sleepHook);
    }
    // With a virtual clock the rest always runs its full length through the hook, and only then is
    // a wake checked. In both branches the pending flag is cleared and returned.
    if (virtualClock) {
        Sleep(static_cast<int>(milliseconds));
        std::lock_guard<std::mutex> lock(waker.mutex_);
        return std::exchange(waker.pending_, false);
    }
    std::unique_lock<std::mutex> lock(waker.mutex_);
    waker.woken_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [&] { return waker.pending_; });
    return std::exchange(waker.pending_, false);
}

void SetSleepHook(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> lock(clockMutex);
    // An empty function goes back to real sleeping.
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
    // An empty function goes back to the steady clock.
    clockSource = std::move(source);
}
