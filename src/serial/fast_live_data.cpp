// The fast rhythm's wait between passes.
#include "serial/fast_live_data.h"

#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "serial/link.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> fastLiveData{false};
std::atomic<bool> jobsRhythm{false};
std::atomic<int> turnaroundMs{0};

constexpr int DEFAULT_PASS_MS = static_cast<int>(timing::PASS_US / 1000);
constexpr int LOOK_AGAIN_MS = static_cast<int>(timing::LOOK_AGAIN_US / 1000);

int ceilMs(long long us) {
    return us <= 0 ? 0 : static_cast<int>((us + 999) / 1000);
}

} // namespace

void SetFastLiveData(bool on) {
    fastLiveData = on;
}

bool FastLiveData() {
    return fastLiveData;
}

void SetJobsRhythm(bool on) {
    jobsRhythm = on;
}

bool LinkRecovers() {
    return fastLiveData || jobsRhythm;
}

void SetLineTurnaroundMs(int ms) {
    turnaroundMs = std::max(0, ms);
}

int LineTurnaroundMs() {
    return turnaroundMs;
}

// Returns as soon as there is something to do (reply bytes, a silence to judge, a reply
// overdue, the next request), and within 20 ms in any case so the loop still looks at its
// stop flag. With the port closed, the line free while the password is not yet taken, or
// nothing to send, it rests a default pass (woken early by a request queued meanwhile).
// The password's reply is waited for on the port like any other: when it began is what
// the time-out fitted to the line learns from.
void Link::waitForTheLine() {
    if (comConfigure_success_flag() != 1 || (passwordTaken_ != 1 && com_idle_ == 1))
        return rest(DEFAULT_PASS_MS);
    if (com_idle_ == 1) {
        long long heldUs = heldBackUntilUs_ - MonotonicClockUs();
        if (heldUs > 0) // the same request after a failure: not before its back-off ends
            return rest(ceilMs(heldUs));
        // A reply was just decoded: the next request goes at once (after the frame gap,
        // which the write keeps). With nothing to send at all, rest as a default pass.
        if (nothingToSend_)
            rest(DEFAULT_PASS_MS);
        return;
    }
    long long now = MonotonicClockUs();
    int expected = replyLengthExpected();
    int timeoutMs = LOOK_AGAIN_MS;
    if (receive_count_ > 0 && expected > receive_count_) {
        // The rest cannot come sooner than its characters take on the line.
        long long restUs = (expected - receive_count_ - 1) * line_.characterUs();
        if (restUs >= 1000)
            Sleep(static_cast<int>(std::min<long long>(restUs / 1000, LOOK_AGAIN_MS)));
    } else if (receive_count_ > 0 && expected == 0) {
        timeoutMs = ceilMs(line_.frameGapUs() - (now - lastReplyByteUs_));
    } else if (receive_count_ == 0 && onLine_.sentUs > 0) {
        // Nothing yet: looked at again no later than the fitted time-out runs out.
        timeoutMs = std::min(timeoutMs, ceilMs(onLine_.sentUs + replyTimeoutUs() - now) + 1);
    }
    if (ComWaitForInput(active_comselect_, timeoutMs) < 0)
        Sleep(std::max(1, timeoutMs)); // never a busy loop on a port in trouble
}
