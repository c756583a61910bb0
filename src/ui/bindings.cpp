// The binding tables: which control shows and edits which record, in which form.
#include "ui/bindings.h"

#include "ui/panels.h"

namespace {

// The empty reference: control 0 makes it test false and its page pointer is null, so pageHandle
// may only be called on a reference that tests true; rows use it where a record has no control on
// that panel, as records 8 to 14 of debugTable have none on the page.
constexpr ControlRef none{};
// Keeps the address of the index-th parameter page's handle global, not its value, so these tables
// can be built as constants before any panel is loaded; pageHandle reads the handle only when it
// is used. Index 0 to 5 is the page of table 1 to 6, as the tables below use it.
ControlRef page(int index, int control) {
    return {&panel_set_tab[index], control};
}
// The same for the debug panel's pages: index 0 is the page built from the DbgTab1 ids, index 1
// the page built from the DbgTab2 ids.
ControlRef debugPage(int index, int control) {
    return {&panel_debug_tab[index], control};
}

using F = Form;

namespace T1 = TabPanel1;
namespace T2 = TabPanel2;
namespace T3 = TabPanel3;
namespace T4 = TabPanel4;
namespace T5 = TabPanel5;
namespace T6 = TabPanel6;
namespace D1 = DbgTab1;
namespace D2 = DbgTab2;

// clang-format off
const RecordBinding basic[] = { // "BASIC"
    {0, F::Real, page(0, T1::TAB1_NUMERIC_SET_1), none},
    {1, F::Real, page(0, T1::TAB1_NUMERIC_SET_2), none},
    {2, F::Real, page(0, T1::TAB1_NUMERIC_SET_3), none},
    {3, F::Real, page(0, T1::TAB1_NUMERIC_SET_4), none},
    {4, F::Real, page(0, T1::TAB1_NUMERIC_SET_5), none},
    {5, F::Real, page(0, T1::TAB1_NUMERIC_SET_6), none},
    {6, F::Real, page(0, T1::TAB1_NUMERIC_SET_7), none},
    {7, F::Real, page(0, T1::TAB1_NUMERIC_SET_8), none},
    {8, F::Real, page(0, T1::TAB1_NUMERIC_SET_9), none},
    {9, F::Real, page(0, T1::TAB1_NUMERIC_SET_10), none},
    {10, F::Real, page(0, T1::TAB1_NUMERIC_SET_11), none},
    {11, F::Real, page(0, T1::TAB1_NUMERIC_SET_12), none},
    {12, F::Real, page(0, T1::TAB1_NUMERIC_SET_13), none},
    {13, F::Real, page(0, T1::TAB1_NUMERIC_SET_14), none},
    {14, F::Real, page(0, T1::TAB1_NUMERIC_SET_15), none},
};

// Record 4 is bound to the control numbered 7 and record 5 to the one numbered 6, so on this page
// a control's number does not give its record; record 6, a switch, takes the Integer form.
const RecordBinding temp[] = { // "TEMP": rows 5 and 6 swap their controls' numbers
    {0, F::Real, page(1, T2::TAB2_NUMERIC_SET_1), none},
    {1, F::Real, page(1, T2::TAB2_NUMERIC_SET_2), none},
    {2, F::Real, page(1, T2::TAB2_NUMERIC_SET_3), none},
    {3, F::Real, page(1, T2::TAB2_NUMERIC_SET_4), none},
    {4, F::Real, page(1, T2::TAB2_NUMERIC_SET_7), none},
    {5, F::Real, page(1, T2::TAB2_NUMERIC_SET_6), none},
    {6, F::Integer, page(1, T2::TAB2_BINARYSWITCH_5), none},
};

// Switches and rings take the Integer form, so a value travels as its integer part truncated
// toward zero (1.9 as 1, -1.9 as -1); records 3 and 4 are bound to RING_2 and RING_1 in that
// crossed order, and only record 15 is Scaled.
const RecordBinding func[] = { // "FUNC": the hidden switch "BOOST" is bound to no record
    {0, F::Integer, page(2, T3::TAB3_BINARYSWITCH_1), none},
    {1, F::Integer, page(2, T3::TAB3_BINARYSWITCH_2), none},
    {2, F::Integer, page(2, T3::TAB3_BINARYSWITCH_3), none},
    {3, F::Integer, page(2, T3::TAB3_RING_2), none},
    {4, F::Integer, page(2, T3::TAB3_RING_1), none},
    {5, F::Integer, page(2, T3::TAB3_BINARYSWITCH_6), none},
    {6, F::Integer, page(2, T3::TAB3_BINARYSWITCH_7), none},
    {7, F::Integer, page(2, T3::TAB3_BINARYSWITCH_8), none},
    {8, F::Real, page(2, T3::TAB3_NUMERIC_SET_9), none},
    {9, F::Integer, page(2, T3::TAB3_BINARYSWITCH_10), none},
    {10, F::Real, page(2, T3::TAB3_NUMERIC_SET_11), none},
    {11, F::Real, page(2, T3::TAB3_NUMERIC_SET_12), none},
    {12, F::Integer, page(2, T3::TAB3_BINARYSWITCH_13), none},
    {13, F::Real, page(2, T3::TAB3_NUMERIC_SET_14), none},
    {14, F::Real, page(2, T3::TAB3_NUMERIC_SET_15), none},
    {15, F::Scaled, page(2, T3::TAB3_NUMERIC_SET_16), none},
};

// Records 0, 1 and 4 are Scaled: their controls show value x fullScale / rawScale and an entry is
// converted back before it is stored; records 2, 3 and 5 travel as they are.
const RecordBinding throttle[] = { // "THROTTLE"
    {0, F::Scaled, page(3, T4::TAB4_NUMERIC_SET_1), none},
    {1, F::Scaled, page(3, T4::TAB4_NUMERIC_SET_2), none},
    {2, F::Real, page(3, T4::TAB4_NUMERIC_SET_3), none},
    {3, F::Real, page(3, T4::TAB4_NUMERIC_SET_4), none},
    {4, F::Scaled, page(3, T4::TAB4_NUMERIC_SET_5), none},
    {5, F::Real, page(3, T4::TAB4_NUMERIC_SET_6), none},
};

// Only record 7, a ring, takes the Integer form; every other record here is a numeric control
// holding the value as it is.
const RecordBinding motor[] = { // "MOTOR"
    {0, F::Real, page(4, T5::TAB5_NUMERIC_SET_1), none},
    {1, F::Real, page(4, T5::TAB5_NUMERIC_SET_2), none},
    {2, F::Real, page(4, T5::TAB5_NUMERIC_SET_3), none},
    {3, F::Real, page(4, T5::TAB5_NUMERIC_SET_4), none},
    {4, F::Real, page(4, T5::TAB5_NUMERIC_SET_5), none},
    {5, F::Real, page(4, T5::TAB5_NUMERIC_SET_6), none},
    {6, F::Real, page(4, T5::TAB5_NUMERIC_SET_7), none},
    {7, F::Integer, page(4, T5::TAB5_RING_8), none},
    {8, F::Real, page(4, T5::TAB5_NUMERIC_SET_9), none},
    {9, F::Real, page(4, T5::TAB5_NUMERIC_SET_10), none},
    {10, F::Real, page(4, T5::TAB5_NUMERIC_SET_11), none},
};

// "DEBUG" page and the debug panel: records 0-7 on both, 8-14 on the debug panel only.
// The page's switches of records 6 and 7 only show them; their buttons write commands.
const RecordBinding debugTable[] = {
    {0, F::Real, page(5, T6::TAB6_NUMERIC_SET_1), debugPage(0, D1::NUMERIC_SET_1)},
    {1, F::Real, page(5, T6::TAB6_NUMERIC_SET_2), debugPage(0, D1::NUMERIC_SET_2)},
    {2, F::Integer, page(5, T6::TAB6_BINARYSWITCH_3), debugPage(1, D2::BINARYSWITCH_3)},
    {3, F::Integer, page(5, T6::TAB6_RING_4), debugPage(1, D2::RING_4)},
    {4, F::Scaled, page(5, T6::TAB6_NUMERIC_SET_5), debugPage(1, D2::NUMERIC_SET_5)},
    {5, F::Real, page(5, T6::TAB6_NUMERIC_SET_6), debugPage(0, D1::NUMERIC_SET_6)},
    {6, F::Integer, page(5, T6::TAB6_BINARYSWITCH_7), debugPage(0, D1::BINARYSWITCH_7)},
    {7, F::Integer, page(5, T6::TAB6_BINARYSWITCH_8), debugPage(0, D1::BINARYSWITCH_8)},
    {8, F::Scaled, none, debugPage(1, D2::NUMERIC_SET_9)},
    {9, F::Scaled, none, debugPage(1, D2::NUMERIC_SET_10)},
    {10, F::Integer, none, debugPage(1, D2::RING_11)},
    {11, F::Scaled, none, debugPage(1, D2::NUMERIC_SET_12)},
    {12, F::Scaled, none, debugPage(1, D2::NUMERIC_SET_13)},
    {13, F::Scaled, none, debugPage(1, D2::NUMERIC_SET_14)},
    {14, F::Integer, none, debugPage(0, D1::BINARYSWITCH_15)},
};
// clang-format on

const TableBinding tables[PARAMETER_TABLE_COUNT] = {
    {dataItem1, basic},    {dataItem2, temp},  {dataItem3, func},
    {dataItem4, throttle}, {dataItem5, motor}, {dataItem6, debugTable},
};

// Each binding table must have exactly one row per record of its DataItem table, because callers
// index the record array and the binding rows with the same record number; a record added on one
// side only stops the build here.
static_assert(std::size(basic) == DATAITEM1_NUM && std::size(temp) == DATAITEM2_NUM &&
              std::size(func) == DATAITEM3_NUM && std::size(throttle) == DATAITEM4_NUM &&
              std::size(motor) == DATAITEM5_NUM && std::size(debugTable) == DATAITEM6_NUM);

} // namespace

// Table numbers are 1-based: table 1 gives tables[0] (dataItem1 with basic) and table 6 gives
// tables[5]; nothing here checks the range, so callers must pass 1 to 6.
const TableBinding &ParameterTableBinding(int table) {
    return tables[table - 1];
}

// The main window's live data: the control of each live-data record.
const int queryItemID[26] = {
    PanelMain::RING_QUERY_0,     PanelMain::NUMERIC_QUERY_1,  PanelMain::NUMERIC_QUERY_2,
    PanelMain::NUMERIC_QUERY_3,  PanelMain::NUMERIC_QUERY_4,  PanelMain::NUMERIC_QUERY_5,
    PanelMain::NUMERIC_QUERY_6,  PanelMain::NUMERIC_QUERY_7,  PanelMain::NUMERIC_QUERY_8,
    PanelMain::NUMERIC_QUERY_9,  PanelMain::NUMERIC_QUERY_10, PanelMain::NUMERIC_QUERY_11,
    PanelMain::TABLE_2,          PanelMain::TABLE_3,          PanelMain::TABLE_1,
    PanelMain::TABLE_1,          PanelMain::TABLE_1,          PanelMain::NUMERIC_QUERY_17,
    PanelMain::RING_QUERY_18,    PanelMain::NUMERIC_QUERY_19, PanelMain::NUMERIC_QUERY_20,
    PanelMain::NUMERIC_QUERY_21, PanelMain::NUMERIC_QUERY_22, PanelMain::NUMERIC_QUERY_23,
    PanelMain::NUMERIC_QUERY_24, PanelMain::RING_QUERY_25,
};
