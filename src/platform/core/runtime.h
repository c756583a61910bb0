// Run-time services of the platform layer: threads, pause/resume, sleep, clock.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

struct PlatformThread;
using ThreadHandle = PlatformThread *; // nullptr: no thread
using ThreadFunctionPtr = int (*)(void *);

// Starts fn(data) on a new thread at once. nullptr if the thread cannot be created.
ThreadHandle CreateThread(ThreadFunctionPtr fn, void *data);
// Asks the thread to pause at its next checkpoint and waits until it has (or has ended).
// Called on the UI thread, the wait keeps serving popups raised meanwhile.
int SuspendThread(ThreadHandle thread);
int ResumeThread(ThreadHandle thread);
// Called by a thread's loop where it may be paused (the top of each pass).
void ThreadCheckpoint();
// Waits for the thread's function to return and frees the handle. Returns its result.
int ReleaseThread(ThreadHandle thread);

void Sleep(int milliseconds);
// Sleep for microseconds (a virtual clock advances by whole milliseconds, rounded up).
void SleepMicroseconds(long long microseconds);

// A wake-up call for a thread resting in RestUnlessWoken.
class Waker {
  public:
    void wake();

  private:
    friend bool RestUnlessWoken(Waker &waker, long long milliseconds);
    std::mutex mutex_;
    std::condition_variable woken_;
    bool pending_ = false;
};
// Rests up to milliseconds, returning early once woken (a wake-up given while nobody
// rested is kept for the next rest). true if woken. On a virtual clock it rests the whole
// time, advancing that clock.
bool RestUnlessWoken(Waker &waker, long long milliseconds);
// Tests on a virtual clock make Sleep advance that clock instead; empty restores.
void SetSleepHook(std::function<void(int)> hook);

// Monotonic elapsed time in milliseconds. Tests may swap in a clock of their own;
// an empty function restores the real one.
long long MonotonicClockMs();
// The same clock in microseconds (a swapped-in clock counts whole milliseconds).
long long MonotonicClockUs();
void SetClockSource(std::function<long long()> source);
