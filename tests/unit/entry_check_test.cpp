// An entry checked before it is written: through the "OK" path, on a scripted port.
#include "app/parameter_edit.h"
#include "support/scripted_link.h"
#include "ui/entry_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using EntryChecks = ScriptedLink;

TEST_F(EntryChecks, WhatTheRegisterCannotHoldIsNotSent) {
    struct Case {
        int table, record;
        int page, control; // the row's value control
        int (*ok)(int, int, int, void *, int, int);
        double entered;      // as typed, in the row's units
        const char *refused; // "" when it goes out
        int word;            // the word that goes out
    };
    const Case cases[] = {
        {4, 1, 3, TabPanel4::TAB4_NUMERIC_SET_2, tab4_send_2, 11,
         "11 V does not fit this register: -5.00 to 5.00 V", 0},
        {4, 1, 3, TabPanel4::TAB4_NUMERIC_SET_2, tab4_send_2, -5.01,
         "-5.01 V does not fit this register: -5.00 to 5.00 V", 0},
        {4, 1, 3, TabPanel4::TAB4_NUMERIC_SET_2, tab4_send_2, 3.2, "", 20970},
        {4, 2, 3, TabPanel4::TAB4_NUMERIC_SET_3, tab4_send_3, 70000,
         "70000 ms does not fit this register: -32768 to 32767 ms", 0},
        {4, 2, 3, TabPanel4::TAB4_NUMERIC_SET_3, tab4_send_3, 32767.9, "", 32767},
        {4, 2, 3, TabPanel4::TAB4_NUMERIC_SET_3, tab4_send_3, -5, "", 0xFFFB}, // reads back -5
        {1, 2, 0, TabPanel1::TAB1_NUMERIC_SET_3, tab1_send_3, 59, "", 59},
        {1, 1, 0, TabPanel1::TAB1_NUMERIC_SET_2, tab1_send_2, 43.9, "",
         43}, // a note, not a refusal
    };
    std::string told;
    SetEntryRefusedHandler([&](int, int, const std::string &why) { told = why; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entered);
        reset();
        told.clear();
        DataItem &record = parameterTables[c.table - 1].items[c.record];
        double before = record.value;
        record.refreshFlag = 0;
        SetCtrlVal(panel_set_tab[c.page], c.control, c.entered);
        c.ok(panel_set_tab[c.page], 0, EVENT_COMMIT, nullptr, 0, 0);
        RS232Send();
        if (*c.refused) {
            EXPECT_EQ(told, c.refused);
            EXPECT_EQ(record.writeFlag, 0);
            EXPECT_EQ(record.value, before);                      // the controller's value stays
            EXPECT_EQ(record.refreshFlag, 1);                     // and the row shows it again
            EXPECT_EQ(port.writes.back(), readRequest(2748, 26)); // nothing written
        } else {
            EXPECT_EQ(told, "");
            EXPECT_EQ(port.writes.back(), writeRequest(record.address, c.word));
        }
    }
    SetEntryRefusedHandler(nullptr);
}

// The same checks for every other writer (the command line, a restore): a row's own
// range, a ring's choices, not a number; raw values held to the register alone.
TEST(EntryCheck, RangesChoicesAndRawValues) {
    fillDataItemTables();
    struct Case {
        EntryCheck check;
        bool ok;
        const char *why;
    };
    const Case cases[] = {
        {CheckEntry(5, 1, 400), false, "400 is outside this parameter's range: 0 to 359"},
        {CheckEntry(5, 1, 359), true, ""},
        {CheckEntry(4, 1, std::numeric_limits<double>::quiet_NaN()), false,
         "the entry is not a number"},
        {CheckRaw(1, 2, 70000), false,
         "raw value 70000 does not fit this register: -32768 to 32767 V"},
        {CheckRaw(1, 2, -32768), true, ""},
        {CheckRaw(1, 2, 1e10), false,
         "raw value 10000000000 does not fit this register: -32768 to 32767 V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.check.ok, c.ok);
        EXPECT_EQ(c.check.why, c.why);
    }
    EXPECT_EQ(CheckEntry(1, 1, 43.9).note, "43.9 sent as 43");
    EXPECT_EQ(CheckEntry(4, 1, 3.2).note, "");
}

} // namespace
