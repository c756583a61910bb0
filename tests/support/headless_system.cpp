/*
 * Gives each test a freshly started headless program. SetUp installs the real POSIX serial
 * backend, registers the interface resources and callbacks, starts the run-time, sends popups into
 * the fixture's list, resets every global and loads the panels, then starts counting interface
 * calls. TearDown stops counting, sets the link to Closed and closes the run-time. restart runs
 * both in turn, so one test can walk a table of cases from a clean start.
 */
#include "support/headless_system.h"

#include "app/mainwin.h"
#include "app/page_timers.h"
#include "engine/ems.h"
#include "engine/refresh.h"
#include "journal/link_journal.h"
#include "platform/posix_serial.h"
#include "platform/rs232lib.h"
#include "platform/testing.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "serial/sample5.h"
#include "support/link_test_access.h"
#include "ui/panels.h"

#include <algorithm>
#include <iterator>

void ResetSystemGlobals() {
    // The journal is emptied first, so entries from the previous test are gone before anything
    // below can add to the journal.
    JournalReset();
    // Registers and the password record.
    fillDataItemTables();
    fillCommunicationPassword();
    // The link: port, buffers, line state, queue, lamps.
    TheLink().reset();
    TheLink().enableQueries();
    SetFastLiveData(false);
    SetJobsRhythm(false);
    SetLineTurnaroundMs(0);
    // Settings panel.
    comConfigure_flag = 0;
    comvalue = btlvalue = jhvalue = longvalue = stopvalue = 0;
    comselect = btlselect = jhselect = longselect = stopselect = 0;
    SetCommunicationPause({});
    // Threads and the display.
    RS232COMThreadHandle = nullptr;
    RefreshUIThreadHandle = nullptr;
    RS232COMThreadStop = RefreshUIThreadStop = 0;
    RS232COMThreadStatue = RefreshUIThreadStatue = 0;
    ResetDrawnStatusWords();
    // Menus, timers, panels.
    panelSet_display_flag = 0;
    panel_debug_display_flag = 0;
    communication_password_sendFlag = 0;
}

void HeadlessSystem::SetUp() {
    SetDefaultSerialBackend(&PosixSerialBackend());
    RegisterUserInterfaceResources();
    RegisterMainwinCallbacks();
    // A failing ASSERT here ends only SetUp. The run-time must return nonzero before the panels
    // can load.
    ASSERT_NE(InitRunTime(0, nullptr), 0);
    SetPopupHandler([this](const std::string &title, const std::string &text) {
        popups.push_back(title + "|" + text);
    });
    ResetSystemGlobals();
    ASSERT_EQ(LoadProgramPanels(), 0);
    CountUserInterfaceCalls(true);
}

void HeadlessSystem::TearDown() {
    CountUserInterfaceCalls(false);
    // Puts the link's state back to Closed directly, since a test may have left it marked open
    // with LinkTestAccess.
    LinkTestAccess::markClosed(TheLink());
    CloseRunTime();
}

void HeadlessSystem::restart() {
    TearDown();
    // Popups are cleared between the two steps, so after a restart the list holds only what the
    // new start raised.
    popups.clear();
    SetUp();
}

double HeadlessSystem::number(int panel, int control) {
    double value = 0;
    GetCtrlVal(panel, control, &value);
    return value;
}

int HeadlessSystem::integer(int panel, int control) {
    // These start values (0, -99, -1) stay in place whenever the call does not write the variable.
    int value = -99;
    GetCtrlVal(panel, control, &value);
    return value;
}

int HeadlessSystem::timerEnabled(int timer) {
    int enabled = -1;
    GetCtrlAttribute(panelMain, timer, ATTR_ENABLED, &enabled);
    return enabled;
}
