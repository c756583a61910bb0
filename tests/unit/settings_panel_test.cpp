// The settings panel's callbacks: open, close and quit, on a scripted port.
#include "engine/ems.h"
#include "modbus/modbus.h"
#include "platform/posix_serial.h"
#include "platform/rs232lib.h"
#include "platform/userint.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "serial/sample5.h"
#include "support/frames.h"
#include "support/headless_system.h"
#include "support/link_test_access.h"
#include "support/scripted_port.h"
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class SettingsPanel : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        DisplayPanel(child);
        comConfigure_flag = 1;
    }
    void press(int button) { FireCtrlEvent(child, button, EVENT_COMMIT); }
    ScriptedPort port;
};

TEST_F(SettingsPanel, ConfigureOpensTheChosenPortAt19200OddParity) {
    int chosen = 0;
    GetCtrlVal(child, PanelCom::COMSELECT, &chosen);
    press(PanelCom::CONFIGURE);
    ASSERT_EQ(port.opens.size(), 1u);
    EXPECT_EQ(port.opens[0].port, chosen);
    EXPECT_EQ(port.opens[0].baud, 19200);
    EXPECT_EQ(port.opens[0].parity, 1);
    EXPECT_EQ(port.opens[0].dataBits, 8);
    EXPECT_EQ(port.opens[0].stopBits, 1);
    EXPECT_DOUBLE_EQ(port.timeout, 5.0);
    EXPECT_EQ(TheLink().comConfigure_success_flag(), 1);
    EXPECT_EQ(TheLink().active_comselect(), chosen);
    EXPECT_FALSE(IsPanelVisible(child));
    EXPECT_EQ(comConfigure_flag, 0);
    // Only the link's thread writes: the password goes out first in its next pass, on
    // the line taken for it at the opening.
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(TheLink().com_idle(), 0);
    LinkTestAccess::setUnlocked(TheLink(), true); // (even a polling link sends it first)
    RS232COMThreadPass();
    ASSERT_EQ(port.writes.size(), 1u); // the password
    EXPECT_EQ(port.writes[0][1], 6);
    EXPECT_EQ(TheLink().com_idle(), 0); // awaiting its echo through the line token
    EXPECT_EQ(timerEnabled(PanelMain::TIMER_CMPW), 1);
    EXPECT_EQ(timerEnabled(PanelMain::TIMER_CMPW_RT), 1);
    double interval = 0;
    GetCtrlAttribute(panelMain, PanelMain::TIMER_CMPW_RT, ATTR_INTERVAL, &interval);
    EXPECT_DOUBLE_EQ(interval, 0.05);
    EXPECT_TRUE(popups.empty());

    // Configure again: the open port is closed first.
    press(PanelCom::CONFIGURE);
    EXPECT_EQ(port.closes, std::vector<int>{chosen});
    EXPECT_EQ(port.opens.size(), 2u);
}

TEST_F(SettingsPanel, OpenFailuresSayWhatToDo) {
    struct Case {
        int status;
        const char *mustContain;
    };
    const Case cases[] = {
        {RS232_ERR_PERMISSION, "usermod -aG"}, // the device's group, which the user may join
        {RS232_ERR_BUSY, "in use by another program"},
        {RS232_ERR_BAD_SETTING, "refused the line settings"},
    };
    char device[] = "/tmp/qentool-ttyTEST-XXXXXX"; // stands for the adapter's device
    close(mkstemp(device));
    chmod(device, 0660);
    AddSerialDevice(device);
    RefreshComSelect();
    for (const auto &entry : SerialPorts())
        if (entry.device == device)
            SetCtrlVal(child, PanelCom::COMSELECT, entry.number);
    port.advisor = &PosixSerialBackend();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mustContain);
        popups.clear();
        port.openResult = c.status;
        press(PanelCom::CONFIGURE);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].rfind("Error|config failed!", 0), 0u) << popups[0];
        EXPECT_NE(popups[0].find(c.mustContain), std::string::npos) << popups[0];
        EXPECT_EQ(TheLink().comConfigure_success_flag(), 0);
        EXPECT_TRUE(IsPanelVisible(child)); // stays up for another try
        EXPECT_EQ(timerEnabled(PanelMain::TIMER_CMPW), 0);
    }
    unlink(device);
}

TEST_F(SettingsPanel, CloseComDarkensTheLampsOrSaysCloseFailed) {
    press(PanelCom::CONFIGURE);
    SetCtrlVal(panelMain, PanelMain::LED_TRANSMIT, 1);
    port.closeResult = RS232_ERR_IO;
    press(PanelCom::CLOSECOM);
    EXPECT_EQ(popups, std::vector<std::string>{"Error|close failed!"});
    EXPECT_EQ(TheLink().comConfigure_success_flag(), 1);
    port.closeResult = 0;
    press(PanelCom::CLOSECOM);
    EXPECT_EQ(TheLink().comConfigure_success_flag(), 0);
    int lit = -1;
    GetCtrlVal(panelMain, PanelMain::LED_TRANSMIT, &lit);
    EXPECT_EQ(lit, 0);
    press(PanelCom::CLOSECOM); // already closed: nothing happens
    EXPECT_EQ(port.closes.size(), 2u);
    // The timers keep running after a close.
    EXPECT_EQ(timerEnabled(PanelMain::TIMER_CMPW), 1);
}

// A port that refuses its time-out ends the program after saying so.
TEST_F(SettingsPanel, TimeoutRefusedEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    port.timeoutResult = RS232_ERR_IO;
    EXPECT_EXIT(
        {
            SetPopupHandler([](const std::string &title, const std::string &text) {
                std::fprintf(stderr, "%s: %s", title.c_str(), text.c_str());
            });
            press(PanelCom::CONFIGURE);
        },
        ::testing::ExitedWithCode(255),
        "ErrorCheck: Error Setting Com Time \\(Error = -8\\)\\.\n\nQuit\\? ");
}

TEST_F(SettingsPanel, QuitOnlyHidesThePanel) {
    press(PanelCom::CONFIGURE);
    DisplayPanel(child);
    comConfigure_flag = 1;
    press(PanelCom::QUIT);
    EXPECT_FALSE(IsPanelVisible(child));
    EXPECT_EQ(comConfigure_flag, 0);
    EXPECT_EQ(TheLink().comConfigure_success_flag(), 1);
    EXPECT_TRUE(port.closes.empty());
}

// A reopen once the controller has taken the password (a technician power-cycles it after
// a factory restore): the password goes out with the opening, even when the communication
// thread runs the moment it is resumed and would take the line for a poll.
TEST_F(SettingsPanel, ReopenWritesThePasswordAtOnce) {
    press(PanelCom::CONFIGURE);
    LinkTestAccess::setUnlocked(TheLink(), true); // polling
    SetCommunicationPause({nullptr, [] { RS232COMThreadPass(); }});
    port.writes.clear();
    press(PanelCom::CONFIGURE);
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0], withCrc({0x01, 0x06, 0x14, 0x41, 0x5D, 0x00}));
    EXPECT_EQ(TheLink().com_idle(), 0); // awaiting its echo
}

} // namespace
