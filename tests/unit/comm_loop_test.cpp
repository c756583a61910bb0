// The communication loop, pass by pass, on a scripted port and a virtual clock.
#include "engine/ems.h"
#include "serial/link.h"
#include "support/link_test_access.h"
#include "support/scripted_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using CommunicationLoop = ScriptedLink;

// A controller that never answers.
TEST_F(CommunicationLoop, SilentControllerGetsThePasswordAbout22SecondsApart) {
    LinkTestAccess::setUnlocked(link, false);
    std::string lamp;
    for (int pass = 0; pass < 100; ++pass) { // about 11 s
        RS232COMThreadPass();
        lamp += led(PanelMain::LED_TRANSMIT) ? '*' : '.';
        Sleep(100);
    }
    ASSERT_GE(port.writes.size(), 4u);
    for (const Bytes &frame : port.writes)
        EXPECT_EQ(frame, writeRequest(5185, 0x5D00));
    for (size_t i = 1; i < port.writes.size(); ++i) {
        long long gap = port.writeTimes[i] - port.writeTimes[i - 1];
        EXPECT_GE(gap, 2200);
        EXPECT_LE(gap, 2400);
    }
    // The transmit lamp lights for one pass per password write.
    EXPECT_EQ(static_cast<size_t>(std::count(lamp.begin(), lamp.end(), '*')), port.writes.size());
}

TEST_F(CommunicationLoop, ClosedPortOnlyRearmsTheTableReads) {
    LinkTestAccess::markClosed(link);
    dataItemOR[0].readFlag = 0;
    SetCtrlVal(panelMain, PanelMain::LED_TRANSMIT, 1);
    for (int pass = 0; pass < 3; ++pass)
        RS232COMThreadPass();
    for (const DataTable &t : parameterTables)
        EXPECT_EQ(t.items[0].readFlag, 1);
    EXPECT_EQ(dataItemOR[0].readFlag, 0); // the live table is left alone
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(led(PanelMain::LED_TRANSMIT), 1); // keeps its state
}

// A failed password write from the loop: the thread carries on, and serves the port
// again once it has been reopened.
TEST_F(CommunicationLoop, FailedPasswordWriteDoesNotEndTheLoop) {
    LinkTestAccess::setUnlocked(link, false);
    port.shortWrites = 1;
    RS232COMThreadPass();
    EXPECT_EQ(link.comConfigure_success_flag(), 0);
    ASSERT_EQ(popups.size(), 1u);
    // Reopened: the line is reset, the opening's password goes out and the handshake
    // resumes.
    LineSettings settings;
    settings.port = 2;
    ASSERT_TRUE(link.open(settings).ok());
    port.writes.clear();
    RS232COMThreadPass();
    EXPECT_EQ(port.writes.size(), 1u);
}

// A write that loses the port says so once: the same pass does not read the lost port and
// say it again.
TEST_F(CommunicationLoop, LostPortGivesOneMessage) {
    port.shortWrites = 1;
    port.failReads = 1; // the cable is gone: a read would fail too, and say so
    SetCtrlVal(panelMain, PanelMain::LED_RECIEVE, 1);
    RS232COMThreadPass();
    EXPECT_EQ(link.comConfigure_success_flag(), 0);
    EXPECT_EQ(popups, std::vector<std::string>{"Error|Com write failed! "});
    // Nor does the keep-alive say it again ("Port not open! "): once per lost port. Both
    // lamps are dark, the port being gone.
    FireCtrlEvent(panelMain, PanelMain::TIMER_CMPW, EVENT_TIMER_TICK);
    FireCtrlEvent(panelMain, PanelMain::TIMER_CMPW_RT, EVENT_TIMER_TICK);
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(led(PanelMain::LED_TRANSMIT), 0);
    EXPECT_EQ(led(PanelMain::LED_RECIEVE), 0);
}

} // namespace
