// A value checked before it is written: held to what its row allows (a stated range, a
// ring's choices, a switch's 0 or 1), converted to the register's raw value the way its row
// converts it, then held to what the register holds (a signed 16-bit word reads back as
// written only from -32768 to 32767). Every write goes through it: an "OK", a restore, the
// command line, a test plan.
#pragma once

#include "ui/bindings.h"

#include <functional>
#include <string>

struct EntryCheck {
    bool ok = false;
    double raw = 0;   // what the record is given: the value in raw units (its integer part
                      // goes out)
    std::string why;  // refused: "11 V does not fit this register: -5.00 to 5.00 V"
    std::string note; // taken, but not all of it goes out: "43.9 sent as 43"
};

// An entry in the row's units (as its control shows it) for record of table (1-6), made
// on the control source names (the page's row, or the debug panel's).
EntryCheck CheckEntry(int table, int record, double entered,
                      EntrySource source = EntrySource::PageControl);
// The same for a register whatever row it is entered on (the command line, a restore, a
// test plan): it takes what any of its rows takes (a ring's choices on either panel, a
// switch's 0 or 1, a stated range).
EntryCheck CheckRegisterEntry(int table, int record, double entered);
// A raw register value (a parameter file's, say) for record of table: the register's
// range only (a value read from the controller may lie outside a row's range).
EntryCheck CheckRaw(int table, int record, double raw);

// The number in the row's units with its unit, as the messages say it: "11 V", "70000".
std::string EntryText(int table, int record, double entered);

// Asked before an "OK" writes (on the UI thread), with the raw value it would write:
// false holds the write back, and the guard takes it over (the tools keep a snapshot of the
// parameters and ask before a factory restore). Without a guard every write goes.
using WriteGuard = std::function<bool(int table, int record, double raw)>;
void SetWriteGuard(WriteGuard guard);
bool WriteGuardAllows(int table, int record, double raw);

// Told of every "OK" refused before sending (on the UI thread): the tools mark the row.
using EntryRefusedHandler = std::function<void(int table, int record, const std::string &why)>;
void SetEntryRefusedHandler(EntryRefusedHandler handler);
void TellEntryRefused(int table, int record, const std::string &why);
