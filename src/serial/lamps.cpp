#include "serial/lamps.h"

#include "platform/userint.h"
#include "serial/link.h"
#include "ui/panels.h"

#include <atomic>

namespace {

std::atomic<int> transmitLit{0};
std::atomic<int> receiveLit{0};
std::atomic<bool> showPosted{false};

std::atomic<int> &wanted(int lamp) {
    return lamp == PanelMain::LED_TRANSMIT ? transmitLit : receiveLit;
}

// On the UI thread: both lamps as wanted now.
void showWanted() {
    showPosted = false;
    SetCtrlVal(panelMain, PanelMain::LED_TRANSMIT, transmitLit.load());
    SetCtrlVal(panelMain, PanelMain::LED_RECIEVE, receiveLit.load());
}

void want(int lamp, int lit) {
    int before = wanted(lamp).exchange(lit);
    if (IsUserInterfaceThread()) {
        SetCtrlVal(panelMain, lamp, lit);
        return;
    }
    // Without panels (the command-line jobs) there is nothing to show. Posted once until
    // shown: the UI thread takes whatever is wanted by then.
    if (panelMain > 0 && before != lit && !showPosted.exchange(true))
        PostToUserInterface(showWanted);
}

} // namespace

void BlinkLamp(int lamp, bool active, int &phase) {
    if (!TheLink().lampStepDue(lamp))
        return;
    if (active) {
        phase = phase < 10 ? phase + 1 : 0;
        want(lamp, phase < 3 ? 1 : 0);
    } else {
        phase = 0;
        want(lamp, 0);
    }
}

void DarkenLamps() {
    want(PanelMain::LED_TRANSMIT, 0);
    want(PanelMain::LED_RECIEVE, 0);
}
