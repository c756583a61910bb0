#include "app/page_timers.h"

#include "platform/uir.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "ui/panels.h"

int communication_password_sendFlag = 0;

// The page brought to the front is read again and redrawn from its records at once.
int cb_refreshTab1(int, int, int event, void *, int, int) {
    if (event != EVENT_ACTIVE_TAB_CHANGE)
        return 0;
    int page = -1;
    GetActiveTabPage(panel_set, PanelSet::TAB, &page);
    if (page < 0 || page >= TABPANEL_PAGE_COUNT)
        return 0;
    const DataTable &table = parameterTables[page];
    table.items[0].readFlag = 1;
    for (int i = 0; i < table.count; ++i)
        table.items[i].refreshFlag = 1;
    return 0;
}

int timer_cmPW(int, int, int event, void *, int, int) {
    if (event == EVENT_TIMER_TICK)
        communication_password_sendFlag = 1;
    return 0;
}

namespace {
void stopKeepAliveTimers() {
    SetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW, ATTR_ENABLED, 0);
    SetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW_RT, ATTR_ENABLED, 0);
}
} // namespace

// Hands the password to the link once it is due; the link writes it at its next free
// slot, in every rhythm. A failed write (said by the link) stops both timers.
int timer_cmPW_rt(int, int, int event, void *, int, int) {
    if (event != EVENT_TIMER_TICK)
        return 0;
    Link &link = TheLink();
    if (link.takeKeepAliveFailure()) {
        stopKeepAliveTimers();
        return -1;
    }
    if (communication_password_sendFlag != 1)
        return 0;
    if (link.comConfigure_success_flag() != 1) {
        // A lost port has been told once; the adapter may come back and be opened again
        // (which starts the timers anew). Nothing is said a second time.
        if (link.portLostTold()) {
            communication_password_sendFlag = 0;
            return 0;
        }
        // Nothing can go out. Once the line is free the password write says so, as it
        // would on any closed port, and stops the timers.
        if (link.com_idle() != 1)
            return 0;
        communication_password_sendFlag = 0;
        MessagePopup("Error", "Port not open! ");
        stopKeepAliveTimers();
        return -1;
    }
    communication_password_sendFlag = 0;
    link.requestKeepAlive();
    return 0;
}

void RegisterPageTimerCallbacks() {
    RegisterCtrlCallback("cb_refreshTab1", cb_refreshTab1);
    RegisterCtrlCallback("timer_cmPW", timer_cmPW);
    RegisterCtrlCallback("timer_cmPW_rt", timer_cmPW_rt);
}
