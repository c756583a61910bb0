// Tab selection on the parameter panel and the password keep-alive timers, headless.
#include "app/page_timers.h"
#include "engine/ems.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "support/headless_system.h"
#include "support/link_test_access.h"
#include "support/scripted_port.h"
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void refreshPass() {
    RefreshUIThreadPass();
}

using PageTimers = HeadlessSystem;

TEST_F(PageTimers, TabSwitchWithThePortClosedOnlyRedraws) {
    ScriptedPort port;
    refreshPass();
    for (const DataTable &t : parameterTables)
        t.items[0].readFlag = 0;
    SetCtrlVal(panel_set_tab[1], TabPanel2::TAB2_NUMERIC_SET_1, 55.0); // typed, not committed
    SetActiveTabPage(panel_set, PanelSet::TAB, 1);
    FireCtrlEvent(panel_set, PanelSet::TAB, EVENT_ACTIVE_TAB_CHANGE);
    EXPECT_EQ(dataItem2[0].readFlag, 1);
    EXPECT_EQ(dataItem1[0].readFlag, 0);
    refreshPass();
    EXPECT_EQ(number(panel_set_tab[1], TabPanel2::TAB2_NUMERIC_SET_1), 0); // the record again
    RS232COMThreadPass();
    EXPECT_TRUE(port.writes.empty());
    // Events other than a page change do nothing.
    dataItem3[0].readFlag = 0;
    SetActiveTabPage(panel_set, PanelSet::TAB, 2);
    FireCtrlEvent(panel_set, PanelSet::TAB, EVENT_COMMIT);
    EXPECT_EQ(dataItem3[0].readFlag, 0);
}

class KeepAlive : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        port.open(4, "", 19200, 1, 8, 1, 1024, 1024);
        LinkTestAccess::markOpen(TheLink(), 4);
        communication_password_sendFlag = 0;
    }
    void tick(int timer) { FireCtrlEvent(panelMain, timer, EVENT_TIMER_TICK); }
    VirtualClock clock;
    ScriptedPort port;
};

TEST_F(KeepAlive, WaitsForABusyLine) {
    LinkTestAccess::setUnlocked(TheLink(), true);
    TheLink().enableQueries();
    RS232Send(); // the live poll is outstanding and never answered
    size_t polls = port.writes.size();
    tick(PanelMain::TIMER_CMPW);
    tick(PanelMain::TIMER_CMPW); // two requests still give one write
    long long sentAt = 0;
    for (int ms = 0; ms < 3000 && !sentAt; ms += 50) {
        tick(PanelMain::TIMER_CMPW_RT); // hands the password to the link
        if (ms % 100 == 0)
            RS232Rec();                // the communication thread's receive step, every 100 ms
        TheLink().serveDuePasswords(); // and its rest, woken by the hand-over
        if (port.writes.size() > polls)
            sentAt = clock.now();
        clock.advance(50);
    }
    ASSERT_EQ(port.writes.size(), polls + 1);
    EXPECT_EQ(port.writes.back()[1], 6);
    EXPECT_EQ(port.writes.back()[2], 0x14);
    EXPECT_GT(sentAt, 1000 + 2000); // only after the poll's time-out freed the line
    EXPECT_EQ(communication_password_sendFlag, 0);
    for (int i = 0; i < 5; ++i) {
        tick(PanelMain::TIMER_CMPW_RT);
        TheLink().serveDuePasswords();
    }
    EXPECT_EQ(port.writes.size(), polls + 1);
}

TEST_F(KeepAlive, PortClosedStopsBothTimers) {
    SetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW, ATTR_ENABLED, 1);
    SetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW_RT, ATTR_ENABLED, 1);
    LinkTestAccess::markClosed(TheLink()); // closed with the settings panel
    tick(PanelMain::TIMER_CMPW);
    EXPECT_EQ(timer_cmPW_rt(panelMain, PanelMain::TIMER_CMPW_RT, EVENT_TIMER_TICK, nullptr, 0, 0),
              -1);
    EXPECT_EQ(popups, std::vector<std::string>{"Error|Port not open! "});
    EXPECT_EQ(timerEnabled(PanelMain::TIMER_CMPW), 0);
    EXPECT_EQ(timerEnabled(PanelMain::TIMER_CMPW_RT), 0);
    EXPECT_TRUE(port.writes.empty());
}

TEST_F(PageTimers, StartDisabledUntilThePortOpens) {
    for (int timer : {PanelMain::TIMER_CMPW, PanelMain::TIMER_CMPW_RT})
        EXPECT_EQ(timerEnabled(timer), 0);
}

} // namespace
