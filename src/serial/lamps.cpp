#include "serial/lamps.h"

#include "platform/userint.h"
#include "serial/link.h"
#include "ui/panels.h"

void BlinkLamp(int lamp, bool active, int &phase) {
    if (!TheLink().lampStepDue(lamp))
        return;
    if (active) {
        phase = phase < 10 ? phase + 1 : 0;
        SetCtrlVal(panelMain, lamp, phase < 3 ? 1 : 0);
    } else {
        phase = 0;
        SetCtrlVal(panelMain, lamp, 0);
    }
}
