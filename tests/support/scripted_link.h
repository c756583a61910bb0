// The system with its port open on a scripted serial port and a virtual clock, the
// controller already unlocked and nothing pending but the standing live-data poll: the
// frame end, the time-out and the blink patterns can be tested exactly.
#pragma once

#include "modbus/link.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/rs232.h"
#include "support/frames.h"
#include "support/headless_system.h"
#include "support/scripted_port.h"
#include "ui/panels.h"

class ScriptedLink : public HeadlessSystem {
  protected:
    void SetUp() override {
        HeadlessSystem::SetUp();
        for (const DataTable &t : parameterTables)
            t.items[0].readFlag = 0;
        hci_commnication_enable_3421 = 1;
        active_comselect = 2;
        port.open(2, "", 19200, 1, 8, 1, 1024, 1024);
        comConfigure_success_flag = 1;
    }
    // A fresh start within one test, for tables of cases.
    void reset() {
        restart();
        port.writes.clear();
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
};

// A live-data reply of 26 words counting up from firstWord.
inline Bytes liveReply(int firstWord = 500) {
    std::vector<int> words;
    for (int i = 0; i < 26; ++i)
        words.push_back(firstWord + i);
    return readReply(words);
}
