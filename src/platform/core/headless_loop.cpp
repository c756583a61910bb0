// The run-time without a view: a queue of posted calls and the store's timers, served by
// RunUserInterface on the UI thread.
#include "core.h"

#include <condition_variable>
#include <cstdio>
#include <deque>

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// Fires the timers that are due and returns when the next one falls due.
Clock::time_point tickTimers() {
    auto now = Clock::now();
    // The wait is at most 50 ms, so timers that are enabled or created while the loop sleeps are
    // seen within that time.
    auto next = now + std::chrono::milliseconds(50);
    std::vector<std::pair<int, int>> due;
    {
        Store &store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        for (auto &[handle, panel] : store.panels) {
            for (auto &[id, ctrl] : panel.controls) {
                const ControlState &state = ctrl.state;
                // Skips controls that are not timers, disabled timers and intervals of zero or
                // less.
                if (state.desc->kind != CtrlKind::Timer || !state.enabled || state.interval <= 0)
                    continue;
                // The interval is in seconds: 0.25 becomes 250 ms.
                auto period = std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(state.interval));
                // A zero time point means the timer has no deadline yet, which is the case on
                // creation and after ATTR_ENABLED or ATTR_INTERVAL changes. Its first tick then
                // falls one period from now.
                if (ctrl.nextTick == Clock::time_point{})
                    ctrl.nextTick = now + period;
                if (ctrl.nextTick <= now) {
                    due.emplace_back(handle, id);
                    // The next deadline is counted from now, not from the missed one, so a loop
                    // that ran late fires once and does not catch up on missed periods.
                    ctrl.nextTick = now + period;
                }
                next = std::min(next, ctrl.nextTick);
            }
        }
    }
    // Fired after the store lock is released, because FireCtrlEvent takes it. run() calls this on
    // the UI thread, so FireCtrlEvent's thread check passes.
    for (auto [panel, id] : due)
        FireCtrlEvent(panel, id, EVENT_TIMER_TICK);
    return next;
}

class HeadlessBackend : public ViewBackend {
  public:
    // With no view there is nothing to draw, so these notifications are ignored.
    void panelLoaded(int) override {}
    void panelDiscarded(int) override {}
    void panelVisibilityChanged(int) override {}
    void controlUpdated(const ControlUpdate &) override {}
    void post(std::function<void()> fn) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(fn));
        }
        wake_.notify_one();
    }
    int run() override {
        for (;;) {
            auto next = tickTimers();
            std::unique_lock<std::mutex> lock(mutex_);
            // Wakes at the next timer deadline, on a post, or on quit.
            wake_.wait_until(lock, next, [&] { return quit_ || !queue_.empty(); });
            if (quit_) {
                // Clearing the flag lets run() be entered again later.
                quit_ = false;
                return 0;
            }
            while (!queue_.empty()) {
                auto fn = std::move(queue_.front());
                queue_.pop_front();
                // Each call runs with the queue unlocked so it can post more. After a quit, the
                // calls not yet run stay queued.
                lock.unlock();
                fn();
                lock.lock();
                if (quit_)
                    break;
            }
        }
    }
    void quit() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
    }
    void showPopup(const std::string &title, const std::string &message) override {
        // Popups have no window here and go to standard error.
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), message.c_str());
    }
    void runPosted() override {
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The swap takes only what is queued now. Calls posted while these run wait for the
            // next run or runPosted.
            posted.swap(queue_);
        }
        for (auto &fn : posted)
            fn();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool quit_ = false;
};

} // namespace

ViewBackend *platform::CreateHeadlessBackend() {
    return new HeadlessBackend();
}
