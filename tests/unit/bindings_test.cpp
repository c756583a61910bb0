// The binding tables against the panels they point into: every bound control exists on
// its page, its kind fits the record's form, and every value control of a page is bound
// to one record (the hidden "BOOST" switch alone to none).
#include "platform/view_backend.h"
#include "support/headless_system.h"
#include "ui/bindings.h"
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using Bindings = HeadlessSystem;

CtrlKind kindOf(const ControlRef &ref) {
    platform::ControlState state;
    EXPECT_TRUE(platform::GetControlState(ref.pageHandle(), ref.control, &state))
        << "no control " << ref.control << " on page " << ref.pageHandle();
    return state.desc ? state.desc->kind : CtrlKind::TextMsg;
}

bool fits(CtrlKind kind, Form form) {
    if (form == Form::Integer)
        return kind == CtrlKind::Ring || kind == CtrlKind::BinarySwitch;
    return kind == CtrlKind::Numeric;
}

TEST_F(Bindings, EveryBoundControlExistsAndFitsItsForm) {
    std::map<int, std::set<int>> bound; // page handle -> controls
    for (int table = 1; table <= PARAMETER_TABLE_COUNT; ++table) {
        const TableBinding &binding = ParameterTableBinding(table);
        EXPECT_EQ(binding.items, parameterTables[table - 1].items);
        ASSERT_EQ(static_cast<int>(binding.records.size()), parameterTables[table - 1].count);
        for (size_t i = 0; i < binding.records.size(); ++i) {
            const RecordBinding &b = binding.records[i];
            SCOPED_TRACE("table " + std::to_string(table) + " record " + std::to_string(i));
            EXPECT_EQ(b.record, static_cast<int>(i)); // in record order
            EXPECT_TRUE(b.onPage || b.onDebug);
            for (const ControlRef &ref : {b.onPage, b.onDebug}) {
                if (!ref)
                    continue;
                EXPECT_TRUE(fits(kindOf(ref), b.form));
                EXPECT_TRUE(bound[ref.pageHandle()].insert(ref.control).second) << "bound twice";
            }
        }
    }
    // Every value control of the pages is bound, but for the switch that no record has.
    std::vector<int> pages(std::begin(panel_set_tab), std::end(panel_set_tab));
    pages.insert(pages.end(), std::begin(panel_debug_tab), std::end(panel_debug_tab));
    for (int page : pages) {
        platform::PanelInfo info;
        ASSERT_TRUE(platform::GetPanelInfo(page, &info));
        for (int id : info.controlIds) {
            platform::ControlState state;
            platform::GetControlState(page, id, &state);
            CtrlKind kind = state.desc->kind;
            bool valueControl = kind == CtrlKind::Numeric || kind == CtrlKind::Ring ||
                                kind == CtrlKind::BinarySwitch;
            if (valueControl && state.desc->name != "TAB3_BINARYSWITCH_5") {
                EXPECT_TRUE(bound[page].count(id)) << state.desc->name << " is bound to nothing";
            }
        }
    }
}

} // namespace
