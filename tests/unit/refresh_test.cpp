// The display refreshers, headless: the pages, the debug panel and the main window drawn
// from the register tables.
#include "engine/ems.h"
#include "engine/refresh.h"
#include "platform/testing.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "support/headless_system.h"
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pass of the refresher over every table.
void refreshPass() {
    RefreshUIThreadPass();
}

class Refresh : public HeadlessSystem {
  protected:
    // Rows 1 to 48 of the first table whose text is red, as "n " each, ending in a space. color
    // starts at -1, so a row whose colour cannot be read is never counted as red.
    static std::string redRows() {
        std::string rows;
        for (int row = 1; row <= 48; ++row) {
            int color = -1;
            GetTableCellAttribute(panelMain, PanelMain::TABLE_1, MakePoint(1, row), ATTR_TEXT_COLOR,
                                  &color);
            if (color == 0xFF0000)
                rows += std::to_string(row) + " ";
        }
        return rows;
    }
    // The text in column 2 of that row.
    static std::string cell(int table, int row) {
        std::string text;
        GetTableCellVal(panelMain, table, MakePoint(2, row), &text);
        return text;
    }
};

// Before any reply the records hold their start values, so the battery voltage shows 1 x 600 /
// 32767, record 9 an unscaled 9, and the test frequency 9 x 1000 / 32767. The output table shows 高
// and 低 where the input table shows HIGH and LOW.
TEST_F(Refresh, StartUpPicture) {
    refreshPass();
    EXPECT_EQ(redRows(), "2 3 4 17 18 19 20 37 ");
    std::vector<std::string> inputs, outputs;
    for (int row = 1; row <= 8; ++row)
        inputs.push_back(cell(PanelMain::TABLE_2, row));
    for (int row = 1; row <= 4; ++row)
        outputs.push_back(cell(PanelMain::TABLE_3, row));
    EXPECT_EQ(inputs,
              (std::vector<std::string>{"LOW", "LOW", "HIGH", "HIGH", "LOW", "LOW", "LOW", "LOW"}));
    EXPECT_EQ(outputs, (std::vector<std::string>{"高", "低", "高", "高"}));
    EXPECT_NEAR(number(panelMain, PanelMain::NUMERIC_QUERY_1), 600.0 / 32767, 1e-12);
    EXPECT_EQ(number(panelMain, PanelMain::NUMERIC_QUERY_9), 9);
    EXPECT_EQ(integer(panelMain, PanelMain::RING_QUERY_18), 0); // 18 has no item: kept
    // FUNC shows 0, 1, 0, 1 ... and "Guard ph current coeff" 0.1.
    EXPECT_EQ(integer(panel_set_tab[2], TabPanel3::TAB3_BINARYSWITCH_1), 0);
    EXPECT_EQ(integer(panel_set_tab[2], TabPanel3::TAB3_BINARYSWITCH_2), 1);
    EXPECT_DOUBLE_EQ(number(panel_set_tab[2], TabPanel3::TAB3_NUMERIC_SET_16), 0.1);
    // dataItem6 goes to both panels.
    EXPECT_EQ(number(panel_set_tab[5], TabPanel6::TAB6_NUMERIC_SET_1), 0);
    EXPECT_EQ(number(panel_debug_tab[0], DbgTab1::NUMERIC_SET_6), 5);
    EXPECT_EQ(number(panel_set_tab[5], TabPanel6::TAB6_NUMERIC_SET_6), 5);
    EXPECT_NEAR(number(panel_debug_tab[1], DbgTab2::NUMERIC_SET_10), 9 * 1000.0 / 32767, 1e-12);
}

// The second pass has no flagged record and draws nothing.
TEST_F(Refresh, APassDrawsOnlyFlaggedRecordsAndNothingWhenNothingChanged) {
    refreshPass();
    unsigned long long before = UserInterfaceCallCount();
    refreshPass(); // the bit words are compared, not redrawn
    EXPECT_EQ(UserInterfaceCallCount(), before);

    // A reply flags one record: one control is drawn.
    dataItem4[0].value = -32768;
    // -32768 x 5 / 32767 = -5.00015 on the throttle's minimum volts, and the flag is cleared once
    // drawn.
    dataItem4[0].refreshFlag = 1;
    refreshPass();
    EXPECT_EQ(UserInterfaceCallCount(), before + 1);
    EXPECT_NEAR(number(panel_set_tab[3], TabPanel4::TAB4_NUMERIC_SET_1), -5.00015, 1e-5);
    EXPECT_EQ(dataItem4[0].refreshFlag, 0);

    // Typed but not committed: an unflagged record does not overwrite it.
    SetCtrlVal(panel_set_tab[3], TabPanel4::TAB4_NUMERIC_SET_3, 777.0);
    refreshPass();
    EXPECT_EQ(number(panel_set_tab[3], TabPanel4::TAB4_NUMERIC_SET_3), 777);
}

// The cases run in order on one window. The last one expects the 21 left by the case before it,
// since status 2 has no ring item. 0.7 on a switch shows 0, 1.9 on a ring shows item 1, and 8
// under a scale of 1 / 10 shows 0.8.
TEST_F(Refresh, ValuesAsTheControlsTakeThem) {
    struct Case {
        const char *what;
        DataItem *record;
        double value;
        int panel;
        int control;
        double shown;
    };
    refreshPass();
    const Case cases[] = {
        {"a switch takes the integer part", &dataItem3[5], 0.7, panel_set_tab[2],
         TabPanel3::TAB3_BINARYSWITCH_6, 0},
        {"a switch holding 1", &dataItem3[9], 1.0, panel_set_tab[2],
         TabPanel3::TAB3_BINARYSWITCH_10, 1},
        {"a ring takes the item value", &dataItem5[7], 1.9, panel_set_tab[4],
         TabPanel5::TAB5_RING_8, 1},
        {"throttle volts", &dataItem4[1], 32767, panel_set_tab[3], TabPanel4::TAB4_NUMERIC_SET_2,
         5},
        {"guard coefficient in tenths", &dataItem3[15], 8, panel_set_tab[2],
         TabPanel3::TAB3_NUMERIC_SET_16, 0.8},
        {"battery voltage", &dataItemOR[1], 32767, panelMain, PanelMain::NUMERIC_QUERY_1, 600},
        {"hall value", &dataItemOR[19], 5, panelMain, PanelMain::NUMERIC_QUERY_19, 5},
        {"system status 21", &dataItemOR[0], 21, panelMain, PanelMain::RING_QUERY_0, 21},
        {"system status 2 has no item: the ring stays", &dataItemOR[0], 2, panelMain,
         PanelMain::RING_QUERY_0, 21},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.record->value = c.value;
        c.record->refreshFlag = 1;
        refreshPass();
        EXPECT_NEAR(number(c.panel, c.control), c.shown, 1e-9);
        EXPECT_EQ(c.record->refreshFlag, 0); // cleared even when the ring refused the value
    }
    // 1638 is the raw word that shows about 30 V under the battery scale of 600 / 32767: 982,800 /
    // 32767 = 29.99.
    EXPECT_NEAR(1638 * 600.0 / 32767, 29.99, 0.01);
}

// Record 14 covers rows 1 to 16 and record 15 rows 17 to 32, bit n lighting the (n + 1)th row of
// its group. 0x0005 lights rows 1 and 3 and darkens 2 and 4. No flag is set, yet the change is
// drawn, since bit words are compared on every pass.
TEST_F(Refresh, FaultAndStatusWords) {
    refreshPass();
    dataItemOR[14].value = 0x0005;
    refreshPass();
    EXPECT_EQ(redRows(), "1 3 17 18 19 20 37 ");

    // 0x8000 arrives as -32768 and lights the last row of its group.
    dataItemOR[15].value = -32768;
    refreshPass();
    // -32768 is bit 15 alone: rows 17 to 20 go dark, row 32 lights, and row 37 belongs to neither
    // word.
    EXPECT_EQ(redRows(), "1 3 32 37 ");

    // A flagged word equal to what is shown costs no call.
    unsigned long long before = UserInterfaceCallCount();
    dataItemOR[15].refreshFlag = 1; // the same word again
    refreshPass();
    EXPECT_EQ(UserInterfaceCallCount(), before);

    dataItemOR[12].value = 0x0106; // bits above 7 are ignored
    dataItemOR[13].value = 0x0019; // bits above 3 are ignored
    // 0x0106 sets input bits 1 and 2, so rows 2 and 3 read HIGH and row 4 LOW. 0x0019 sets output
    // bits 0 and 3, so rows 1 and 4 show 高 and row 2 低.
    refreshPass();
    EXPECT_EQ(cell(PanelMain::TABLE_2, 2), "HIGH");
    EXPECT_EQ(cell(PanelMain::TABLE_2, 3), "HIGH");
    EXPECT_EQ(cell(PanelMain::TABLE_2, 4), "LOW");
    EXPECT_EQ(cell(PanelMain::TABLE_3, 1), "高");
    EXPECT_EQ(cell(PanelMain::TABLE_3, 2), "低");
    EXPECT_EQ(cell(PanelMain::TABLE_3, 4), "高");
    EXPECT_EQ(dataItemOR[12].refreshFlag, 1); // bit words stay flagged
}

} // namespace
