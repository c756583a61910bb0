// Program entry of the system: start-up, the menu toggles, QUIT and the shutdown order.
#include "app/mainwin.h"

#include "app/page_timers.h"
#include "app/parameter_edit.h"

#include "engine/ems.h"
#include "engine/refresh.h"
#include "platform/rs232lib.h"
#include "platform/uir.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "ui/debug.h"
#include "ui/panels.h"

// Nonzero while the parameter panel is shown; togglePanel and panelClosed keep it in step.
int panelSet_display_flag = 0;
int panel_debug_display_flag = 0;

namespace {

// Shows a hidden panel or hides a shown one, judged by shownFlag alone, and records the new state
// there.
void togglePanel(int panel, int &shownFlag) {
    if (shownFlag == 0) {
        DisplayPanel(panel);
        shownFlag = 1;
    } else {
        HidePanel(panel);
        shownFlag = 0;
    }
}

// The window's close button: the main window quits like QUIT; a child panel hides
// itself exactly as its menu entry would.
int panelClosed(int panel, int event, void *, int, int) {
    if (event != EVENT_CLOSE)
        return 0;
    // Closing the main window goes through QuitCallback with a commit event, so the threads are
    // asked to stop exactly as with QUIT.
    if (panel == panelMain) {
        QuitCallback(panelMain, PanelMain::QUITBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        return 0;
    }
    // A panel other than these three is hidden with no flag to reset.
    int *flag = panel == child         ? &comConfigure_flag
                : panel == panel_set   ? &panelSet_display_flag
                : panel == panel_debug ? &panel_debug_display_flag
                                       : nullptr;
    HidePanel(panel);
    if (flag)
        *flag = 0;
    return 0;
}

// Waits for a worker's ended flag, still serving the popups it may raise meanwhile.
void waitForThreadEnd(ThreadHandle &handle, std::atomic<int> &ended) {
    if (!handle)
        return;
    // WaitOnUserInterface keeps serving events until ended is set; a null handle means the thread
    // never started and there is nothing to wait for.
    WaitOnUserInterface([&] { return ended != 0; });
    ReleaseThread(handle);
    handle = nullptr;
}

} // namespace

void comConfigure(int, int, void *, int) {
    // The port list is refreshed only when the panel is about to be shown.
    if (comConfigure_flag == 0)
        RefreshComSelect(); // adapters come and go
    togglePanel(child, comConfigure_flag);
}
void parameterSet(int, int, void *, int) {
    togglePanel(panel_set, panelSet_display_flag);
}
void debug(int, int, void *, int) {
    togglePanel(panel_debug, panel_debug_display_flag);
}

int QuitCallback(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    // Only threads that exist are asked to stop; QuitUserInterface makes RunUserInterface return
    // in WinMain, which then waits for them.
    if (RS232COMThreadHandle)
        RS232COMThreadStop = 1;
    if (RefreshUIThreadHandle)
        RefreshUIThreadStop = 1;
    QuitUserInterface(0);
    return 0;
}

void RegisterMainwinCallbacks() {
    RegisterMenuCallback("comConfigure", comConfigure);
    RegisterMenuCallback("parameterSet", parameterSet);
    RegisterMenuCallback("debug", debug);
    RegisterCtrlCallback("QuitCallback", QuitCallback);
    RegisterSample5Callbacks();
    RegisterParameterEditCallbacks();
    RegisterDebugCallbacks();
    RegisterPageTimerCallbacks();
}

int LoadProgramPanels() {
    // The main window loads first because the child panels take it as their parent; its failure is
    // the only one reported.
    panelMain = LoadPanel(0, "mainwin.uir", PANEL_MAIN);
    if (panelMain < 0)
        return -1;
    child = LoadPanel(panelMain, "sample5.uir", PANEL_COM);
    RefreshComSelect();
    panel_set = LoadPanel(panelMain, "mainwin.uir", PANEL_SET);
    // Fills panel_set_tab with the handle of each tab page, pages 0 to TABPANEL_PAGE_COUNT - 1.
    for (int i = 0; i < TABPANEL_PAGE_COUNT; ++i)
        GetPanelHandleFromTabPage(panel_set, PanelSet::TAB, i, &panel_set_tab[i]);
    panel_debug = LoadPanel(panelMain, "debug.uir", PANEL_DEBG);
    for (int i = 0; i < DBG_TAB_PAGE_COUNT; ++i)
        GetPanelHandleFromTabPage(panel_debug, PanelDebg::TAB, i, &panel_debug_tab[i]);
    // Every panel, the main one included, routes its close button to panelClosed.
    for (int panel : {panelMain, child, panel_set, panel_debug})
        SetPanelCallback(panel, panelClosed, nullptr);
    // The panels start hidden, so every shown flag starts at 0.
    comConfigure_flag = 0;
    panelSet_display_flag = 0;
    panel_debug_display_flag = 0;
    return 0;
}

// Start-up runs in this order: run-time, panels, register tables, link, threads, then the event
// loop. After the loop returns, the threads are waited for, the port is closed and the panels are
// discarded. Returns -1 if the run-time or the main panel fails to load, otherwise 0.
int WinMain(int argc, char *argv[], bool connectAtStart, ProgramExtensions *extensions) {
    if (InitRunTime(argc, argv) == 0)
        return -1;
    if (LoadProgramPanels() < 0)
        return -1;

    fillDataItemTables();
    fillCommunicationPassword();
    ResetDrawnStatusWords();

    TheLink().forgetPort();
    TheLink().enableQueries();

    RS232COMThreadHandle = nullptr;
    RefreshUIThreadHandle = nullptr;
    InitThread();

    using namespace PanelMain;
    SetCtrlAttribute(panelMain, LED_TRANSMIT, ATTR_ON_COLOR, MakeColor(0, 255, 0));
    SetCtrlAttribute(panelMain, LED_TRANSMIT, ATTR_OFF_COLOR, MakeColor(160, 160, 160));
    SetCtrlAttribute(panelMain, LED_RECIEVE, ATTR_ON_COLOR, MakeColor(0, 255, 0));
    SetCtrlAttribute(panelMain, LED_RECIEVE, ATTR_OFF_COLOR, MakeColor(160, 160, 160));

    // SIGINT and SIGTERM end the program the way QUIT does.
    SetTerminationHandler(
        [] { QuitCallback(panelMain, PanelMain::QUITBUTTON, EVENT_COMMIT, nullptr, 0, 0); });

    DisplayPanel(panelMain);
    if (extensions)
        extensions->started();
    // The connection is posted so that it runs from inside the event loop, as if CONFIGURE had
    // been committed on the port panel.
    if (connectAtStart)
        PostToUserInterface([] { FireCtrlEvent(child, PanelCom::CONFIGURE, EVENT_COMMIT); });
    RunUserInterface();

    // The port closes only once the communication thread has ended, and the panels go
    // only once neither thread can draw on them.
    waitForThreadEnd(RS232COMThreadHandle, RS232COMThreadStatue);
    waitForThreadEnd(RefreshUIThreadHandle, RefreshUIThreadStatue);
    // The port is closed only when its configuration had succeeded.
    if (TheLink().comConfigure_success_flag() == 1)
        TheLink().close();
    // With the handler removed, a signal from here on no longer routes through QuitCallback.
    SetTerminationHandler(nullptr);
    if (extensions)
        extensions->stopping();
    // The panels are discarded last, after both threads have ended and the extensions have been
    // told the program is stopping.
    DiscardPanel(child);
    DiscardPanel(panel_set);
    DiscardPanel(panelMain);
    return 0;
}
