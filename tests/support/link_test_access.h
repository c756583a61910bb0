// The tests' way into link states that take a whole exchange to reach on a line: a port
// marked open without a device behind it, a controller taken as unlocked, a reply's lamp
// mid-blink. Only tests include this; the program changes the link's state through the
// link alone.
#pragma once

#include "serial/link.h"

struct LinkTestAccess {
    static void markOpen(Link &link, int port) {
        link.active_comselect_ = port;
        link.setState(Link::State::Idle);
    }
    static void markClosed(Link &link) { link.setState(Link::State::Closed); }
    static void setUnlocked(Link &link, bool unlocked) { link.passwordTaken_ = unlocked ? 1 : 0; }
    static void setLineFree(Link &link, bool free) { link.com_idle_ = free ? 1 : 0; }
    // The 2000 ms reply time-out counted afresh from the next receive step.
    static void restartTimeOut(Link &link) { link.timeoutFromUs_ = -1; }
    static void lightReceiveLamp(Link &link) { link.recieveLedON_ = true; }
    static void setReceivePhase(Link &link, int phase) { link.recieveLedShineDelay_ = phase; }
    static int receivePhase(const Link &link) { return link.recieveLedShineDelay_; }
    static bool sendLampOn(const Link &link) { return link.sendLedON_; }
    static bool receiveLampOn(const Link &link) { return link.recieveLedON_; }
    static long long lastPasswordMs(const Link &link) { return link.lastPasswordUs_ / 1000; }
};
