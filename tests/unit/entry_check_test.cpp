// An entry checked before it is written: through the "OK" path, on a scripted port.
#include "app/parameter_edit.h"
#include "support/scripted_link.h"
#include "tools/common/catalogue.h"
#include "tools/common/plausible_ranges.h"
#include "tools/common/value_check.h"
#include "ui/entry_check.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Finer than the row shows: the difference would be hidden, so it is said.
    EXPECT_EQ(CheckEntry(4, 0, 5.0001).note, "5.0001 sent as 5.00");
}

// The one check of a value for a register, whoever sends it: what the register and its
// rows take (on either panel), then the usual range, which asks rather than refuses.
TEST(ValueCheck, RowsThenTheUsualRange) {
    fillDataItemTables();
    auto info = [](int address) {
        RegisterInfo found;
        EXPECT_TRUE(FindParameter(address, &found)) << address;
        return found;
    };
    struct Case {
        ValueCheck check;
        ValueVerdict verdict;
        const char *why;
    };
    const Case cases[] = {
        {CheckValue(info(2550), 60), ValueVerdict::Fine, ""},
        {CheckValue(info(2550), 500), ValueVerdict::Unusual,
         "500 V is outside the usual 20–100 V for Over volt"},
        {CheckValue(info(2590), 5), ValueVerdict::Refused,
         "5 is not 0 or 1: this parameter is a switch (0 disable, 1 enable)"},
        {CheckValue(info(2654), 2), ValueVerdict::Refused, "2 is not 0 or 1"},
        {CheckValue(info(2591), 1.5), ValueVerdict::Refused,
         "1.5 is not one of this parameter's choices: 0 No ebrake, 1 Ebrake-switch, 2 "
         "Ebrake-throttle"},
        // The debug panel's run-mode ring has choices the DEBUG page's ring lacks.
        {CheckValue(info(2651), 2), ValueVerdict::Fine, ""},
        {CheckValue(info(2651), 4), ValueVerdict::Refused, "4 is not one of"},
        {CheckValue(info(2629), 400), ValueVerdict::Refused, "outside this parameter's range"},
        {CheckValue(info(2609), 11), ValueVerdict::Refused, "does not fit this register"},
        // A file's raw values, held to the same rows.
        {CheckSavedValue(info(2629), 1000), ValueVerdict::Refused,
         "1000 is outside this parameter's range: 0 to 359"},
        {CheckSavedValue(info(2635), 77), ValueVerdict::Refused, "77 is not one of"},
        {CheckSavedValue(info(2609), 23592), ValueVerdict::Fine, ""},
        {CheckSavedValue(info(2609), -3000), ValueVerdict::Unusual,
         "-0.46 V is outside the usual 0–5 V for Throttle max volt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.check.verdict, c.verdict);
        EXPECT_NE(c.check.why.find(c.why), std::string::npos) << c.check.why;
    }
    EXPECT_EQ(CheckValue(info(2609), 3.2).raw, 20970);
}

// Every parameter has a usual range, within what its register can hold, and it holds the
// register's own start value's kind: a switch 0-1, a ring its choices.
TEST(ValueCheck, EveryParameterHasAUsualRange) {
    fillDataItemTables();
    for (const RegisterInfo &info : ParameterCatalogue()) {
        SCOPED_TRACE(info.address);
        const PlausibleRange *usual = PlausibleRangeOf(info.address);
        ASSERT_NE(usual, nullptr);
        EXPECT_LE(usual->low, usual->high);
        EXPECT_STRNE(usual->why, "");
        double lo = info.display(-32768), hi = info.display(32767);
        EXPECT_GE(usual->low, std::min(lo, hi) - 1e-9);
        EXPECT_LE(usual->high, std::max(lo, hi) + 1e-9);
        EXPECT_TRUE(CheckValue(info, usual->low).sendable()) << CheckValue(info, usual->low).why;
        EXPECT_TRUE(CheckValue(info, usual->high).sendable()) << CheckValue(info, usual->high).why;
    }
}

} // namespace
