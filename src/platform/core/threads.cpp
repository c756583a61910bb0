// Worker threads, and their pause at a checkpoint of their own choosing.
#include "platform/runtime.h"
#include "platform/userint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Shared by the caller and the worker: mutex guards pauseRequested, while paused and finished are
// atomics so SuspendThread can poll them without the lock; result is read only after the join.
struct PlatformThread {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable resume;
    bool pauseRequested = false;
    std::atomic<bool> paused{false};
    std::atomic<bool> finished{false};
    int result = 0;
};

namespace {
// Set at the start of each worker so ThreadCheckpoint finds its own handle; null on threads not
// made by CreateThread, where checkpoints return at once.
thread_local PlatformThread *currentThread = nullptr;
} // namespace

ThreadHandle CreateThread(ThreadFunctionPtr fn, void *data) {
    auto *handle = new PlatformThread();
    try {
        handle->thread = std::thread([handle, fn, data] {
            currentThread = handle;
            handle->result = fn(data);
            handle->finished = true;
        });
    } catch (const std::system_error &) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int SuspendThread(ThreadHandle thread) {
    if (!thread)
        return -1;
    {
        std::lock_guard<std::mutex> lock(thread->mutex);
        thread->pauseRequested = true;
    }
    // Ending counts as settled, so suspending a thread that finishes before reaching a checkpoint
    // does not wait for ever.
    auto settled = [thread] { return thread->paused.load() || thread->finished.load(); };
    if (IsUserInterfaceThread()) {
        WaitOnUserInterface(settled);
    } else {
        // Off the UI thread it polls every millisecond.
        while (!settled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

int ResumeThread(ThreadHandle thread) {
    if (!thread)
        return -1;
    {
        std::lock_guard<std::mutex> lock(thread->mutex);
        // A resume sent before the worker reached a checkpoint just clears the request, so that
        // checkpoint does not pause.
        thread->pauseRequested = false;
    }
    thread->resume.notify_all();
    return 0;
}

void ThreadCheckpoint() {
    PlatformThread *self = currentThread;
    if (!self)
        return;
    std::unique_lock<std::mutex> lock(self->mutex);
    if (!self->pauseRequested)
        return;
    self->paused = true;
    // The predicate guards against spurious wake-ups; paused stays true for the whole wait so
    // SuspendThread sees it.
    self->resume.wait(lock, [self] { return !self->pauseRequested; });
    self->paused = false;
}

int ReleaseThread(ThreadHandle thread) {
    if (!thread)
        return -1;
    // The join makes the worker's write of result visible before it is read; the handle is freed,
    // so it must not be used again.
    if (thread->thread.joinable())
        thread->thread.join();
    int result = thread->result;
    delete thread;
    return result;
}
