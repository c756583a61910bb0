/*
 * Builds lists of RegisterInfo records: one for each bound record of each parameter table, and one
 * for each live data item. Each record points at its DataItem and takes its label and unit from
 * the control that shows it. RegisterInfo turns raw values into display values and back through
 * the item's scaling, and formats a value with its unit. FindParameter looks a parameter up by
 * address in a freshly built list, and ShortNumber formats numbers for messages with no trailing
 * zeros.
 */
#include "tools/catalogue.h"

#include "engine/refresh.h"
#include "registers/scaling.h"
#include "ui/bindings.h"
#include "ui/descriptions.h"
#include "ui/panels.h"

#include <cmath>
#include <cstdio>

namespace {

// Only trailing spaces are dropped, so a label padded for the panel prints without its padding
// while leading spaces stay.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

RegisterInfo describe(DataItem &item, int table, int record, const CtrlDesc *desc, std::string unit,
                      bool integer) {
    RegisterInfo info;
    info.address = item.address;
    info.table = table;
    info.record = record;
    info.item = &item;
    info.integer = integer;
    // A record with no described control keeps an empty label.
    if (desc)
        info.label = trimmed(desc->label);
    info.unit = std::move(unit);
    return info;
}

} // namespace

double RegisterInfo::display(double rawValue) const {
    return ScaledValue(*item, rawValue);
}

double RegisterInfo::raw(double displayValue) const {
    return RawValue(*item, displayValue);
}

std::string RegisterInfo::displayText(double rawValue) const {
    char text[64];
    // Integer registers show the raw value truncated and unscaled, for example raw 12.7 shows as
    // "12". Other registers show the scaled value with two decimals.
    if (integer)
        std::snprintf(text, sizeof text, "%d", TruncatedInt(rawValue));
    else
        std::snprintf(text, sizeof text, "%.2f", display(rawValue));
    return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}

std::vector<RegisterInfo> ParameterCatalogue() {
    std::vector<RegisterInfo> all;
    for (int table = 1; table <= PARAMETER_TABLE_COUNT; ++table) {
        const TableBinding &binding = ParameterTableBinding(table);
        for (const RecordBinding &b : binding.records) {
            // The parameter page's control names a record; the debug panel's, those the
            // page lacks.
            const ControlRef &where = b.onPage ? b.onPage : b.onDebug;
            all.push_back(describe(binding.items[b.record], table, b.record,
                                   DescribedControl(where), DescribedUnit(where),
                                   b.form == Form::Integer));
        }
    }
    return all;
}

std::vector<RegisterInfo> LiveCatalogue() {
    std::vector<RegisterInfo> all;
    for (int i = 0; i < DATAITEM_OR_NUM; ++i) {
        const CtrlDesc *desc = MainWindowControl(queryItemID[i]);
        // An item with no control description counts as non-integer. Any described control that is
        // not Numeric is shown as an integer.
        bool integer = desc && desc->kind != CtrlKind::Numeric;
        all.push_back(describe(dataItemOR[i], 0, i, desc, MainWindowUnit(queryItemID[i]), integer));
    }
    return all;
}

bool FindParameter(int address, RegisterInfo *info) {
    // The whole parameter catalogue is rebuilt on each call and the first address match wins. When
    // nothing matches, *info is left untouched.
    for (const RegisterInfo &candidate : ParameterCatalogue())
        if (candidate.address == address) {
            *info = candidate;
            return true;
        }
    return false;
}

std::string ShortNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    // Zeros come off the end only while a point is present, and the loop stops once the point
    // itself is removed. So 2.50 gives "2.5", 3.00 gives "3", and 10 keeps its zero.
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        bool dot = s.back() == '.';
        s.pop_back();
        if (dot)
            break;
    }
    // A small negative such as -0.001 prints "-0.00" and trims to "-0", which is shown as "0".
    return s == "-0" ? "0" : s;
}
