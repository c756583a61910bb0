// The system with its port open on a scripted serial port and a virtual clock, the
// controller already unlocked (the opening's password echoed) and nothing pending but the
// standing live-data poll: the frame end, the time-out and the blink patterns can be
// tested exactly.
#pragma once

#include "journal/link_journal.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "support/frames.h"
#include "support/headless_system.h"
#include "support/link_test_access.h"
#include "support/scripted_port.h"
#include "ui/panels.h"

class ScriptedLink : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        openAndUnlock();
    }
    // A fresh start within one test, for tables of cases.
    void reset() {
        restart();
        openAndUnlock();
    }
    // One cycle of the loop: send, receive, then 100 ms pass.
    void cycle() {
        RS232Send();
        RS232Rec();
        clock.advance(100);
    }
    static int led(int control) {
        int lit = -1;
        GetCtrlVal(panelMain, control, &lit);
        return lit;
    }

    VirtualClock clock;
    ScriptedPort port;
    Link &link = TheLink();

  private:
    // Port 2 at 19200 8O1, opened through the link; the password it sends first is
    // echoed, which unlocks the controller. What that took is forgotten.
    void openAndUnlock() {
        for (const DataTable &t : parameterTables)
            t.items[0].readFlag = 0;
        LineSettings settings;
        settings.port = 2;
        ASSERT_TRUE(link.open(settings).ok());
        link.serveDuePasswords();
        port.arrive(clock.now(), writeRequest(5185, 0x5D00));
        for (int i = 0; i < 10 && link.com_idle() == 0; ++i) {
            RS232Rec();
            clock.advance(100);
        }
        ASSERT_EQ(link.hci_commnication_enable_3421(), 1);
        LinkTestAccess::setReceivePhase(link, 0);
        SetCtrlVal(panelMain, PanelMain::LED_RECIEVE, 0);
        port.writes.clear();
        port.writeTimes.clear();
        port.inputFlushes = 0;
        popups.clear();
        JournalReset();
    }
};

// A live-data reply of 26 words counting up from firstWord.
inline Bytes liveReply(int firstWord = 500) {
    std::vector<int> words;
    for (int i = 0; i < 26; ++i)
        words.push_back(firstWord + i);
    return readReply(words);
}
