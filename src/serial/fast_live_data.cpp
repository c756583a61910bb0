#include "serial/fast_live_data.h"

#include "modbus/link.h"
#include "modbus/modbus.h"
#include "platform/rs232lib.h"
#include "platform/runtime.h"
#include "serial/rs232.h"
#include "serial/sample5.h"
#include "ui/panels.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

std::atomic<bool> fastLiveData{false};

constexpr long long LAMP_STEP_US = 100'000; // the default pass
constexpr long long SHORTEST_FRAME_GAP_US = 1750;
constexpr int LOOK_AGAIN_MS = 20;
constexpr int DEFAULT_PASS_MS = 100;

} // namespace

void SetFastLiveData(bool on) {
    fastLiveData = on;
}

bool FastLiveData() {
    return fastLiveData;
}

long long CharacterUs(long baud, int parity, int dataBits, int stopBits) {
    if (baud <= 0)
        baud = 19200; // not opened through the settings panel: the controller's own rate
    int bits =
        1 + (dataBits > 0 ? dataBits : 8) + (parity > 0 ? 1 : 0) + (stopBits > 0 ? stopBits : 1);
    return bits * 1'000'000LL / baud;
}

long long FrameGapUs(long baud, int parity, int dataBits, int stopBits) {
    return std::max(SHORTEST_FRAME_GAP_US, CharacterUs(baud, parity, dataBits, stopBits) * 7 / 2);
}

long long OpenPortCharacterUs() {
    return CharacterUs(btlselect, jhselect, longselect, stopselect);
}

long long OpenPortFrameGapUs() {
    return FrameGapUs(btlselect, jhselect, longselect, stopselect);
}

bool LampStepDue(int lamp) {
    if (!fastLiveData)
        return true;
    // Called from the communication thread only.
    static std::array<long long, 2> lastStepUs{};
    size_t slot = lamp == PanelMain::LED_TRANSMIT ? 0 : 1;
    long long now = MonotonicClockUs();
    if (now >= lastStepUs[slot] && now - lastStepUs[slot] < LAMP_STEP_US)
        return false; // (a clock that went back, a test's, counts as due)
    lastStepUs[slot] = now;
    return true;
}

void WaitForTheLine() {
    if (comConfigure_success_flag != 1 || hci_commnication_enable_3421 != 1) {
        Sleep(DEFAULT_PASS_MS);
        return;
    }
    if (com_idle == 1) {
        // A reply was just decoded: the next request goes at once. With nothing to send
        // at all, rest as a default pass does.
        if (LineHadNothingToSend())
            Sleep(DEFAULT_PASS_MS);
        return;
    }
    int expected = ReplyLengthExpected();
    int timeoutMs = LOOK_AGAIN_MS;
    if (receive_count > 0 && expected > receive_count) {
        // The rest cannot come sooner than its characters take on the line.
        long long restUs = (expected - receive_count - 1) * OpenPortCharacterUs();
        if (restUs >= 1000)
            Sleep(static_cast<int>(std::min<long long>(restUs / 1000, LOOK_AGAIN_MS)));
    } else if (receive_count > 0 && expected == 0) {
        long long leftUs = OpenPortFrameGapUs() - (MonotonicClockUs() - LastReplyByteUs());
        timeoutMs = leftUs <= 0 ? 0 : static_cast<int>((leftUs + 999) / 1000);
    }
    if (ComWaitForInput(active_comselect, timeoutMs) < 0)
        Sleep(std::max(1, timeoutMs)); // never a busy loop on a port in trouble
}
