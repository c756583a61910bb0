// The one check of a value before it goes to a register, whoever sends it (an "OK" of the
// window, --set, a restore from a file or a snapshot, a test plan): what the register and
// its rows allow (tools' side of ui/entry_check.h: bounds, a stated range, a ring's
// choices, a switch's 0 or 1), then the parameter's usual range. A value outside the usual
// range is not refused, but asked about (the window) or needs --force (the command line).
#pragma once

#include "tools/common/catalogue.h"

#include <string>

enum class ValueVerdict {
    Fine,    // goes out as it is
    Unusual, // the register takes it, but it is outside the usual range: ask first
    Refused, // the register or its rows cannot take it: never sent
};

struct ValueCheck {
    ValueVerdict verdict = ValueVerdict::Refused;
    int raw = 0;      // the word that goes out (-32768 to 32767), unless refused
    std::string why;  // refused or unusual, in words: "500 V is outside the usual 20-100 V
                      // for Over volt"
    std::string note; // taken, but not all of it goes out: "5.0001 sent as 5.00"
    bool sendable() const { return verdict != ValueVerdict::Refused; }
};

// An entry in the page's units for the register.
ValueCheck CheckValue(const RegisterInfo &info, double entered);
// A raw value kept in a file (a backup, a snapshot) for the register.
ValueCheck CheckSavedValue(const RegisterInfo &info, int raw);
// "20-100 V": the register's usual range; "" for a register without one.
std::string UsualRangeText(const RegisterInfo &info);
