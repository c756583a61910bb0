#include "tools/catalogue.h"

#include "engine/refresh.h"
#include "platform/view_backend.h"
#include "ui/bindings.h"
#include "ui/panels.h"

#include <cmath>
#include <cstdio>

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const CtrlDesc *descOf(int panel, int control) {
    platform::ControlState state;
    return platform::GetControlState(panel, control, &state) ? state.desc : nullptr;
}

// The first unit text that stands in the control's form row.
const FormRow *findRow(const LayoutItem &item, int control) {
    for (const FormRow &row : item.rows)
        if (row.field == control)
            return &row;
    for (const LayoutItem &child : item.children)
        if (const FormRow *row = findRow(child, control))
            return row;
    return nullptr;
}

std::string unitOf(int panel, int control) {
    platform::PanelInfo info;
    if (!platform::GetPanelInfo(panel, &info) || !info.layout)
        return {};
    const FormRow *row = findRow(*info.layout, control);
    if (!row || row->extras.empty() || row->extras[0] == 0)
        return {};
    const CtrlDesc *unit = descOf(panel, row->extras[0]);
    return unit && unit->kind == CtrlKind::TextMsg ? unit->label : std::string();
}

RegisterInfo describe(DataItem &item, int table, int record, int panel, int control, bool integer) {
    RegisterInfo info;
    info.address = item.address;
    info.table = table;
    info.record = record;
    info.item = &item;
    info.integer = integer;
    if (const CtrlDesc *desc = descOf(panel, control))
        info.label = trimmed(desc->label);
    info.unit = unitOf(panel, control);
    return info;
}

} // namespace

double RegisterInfo::display(double rawValue) const {
    return rawValue * static_cast<double>(item->fullScale) / static_cast<double>(item->rawScale);
}

double RegisterInfo::raw(double displayValue) const {
    return displayValue * static_cast<double>(item->rawScale) /
           static_cast<double>(item->fullScale);
}

std::string RegisterInfo::displayText(double rawValue) const {
    char text[64];
    if (integer)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::trunc(rawValue)));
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
            all.push_back(describe(binding.items[b.record], table, b.record, where.pageHandle(),
                                   where.control, b.form == Form::Integer));
        }
    }
    return all;
}

std::vector<RegisterInfo> LiveCatalogue() {
    std::vector<RegisterInfo> all;
    for (int i = 0; i < DATAITEM_OR_NUM; ++i) {
        const CtrlDesc *desc = descOf(panelMain, queryItemID[i]);
        bool integer = desc && desc->kind != CtrlKind::Numeric;
        all.push_back(describe(dataItemOR[i], 0, i, panelMain, queryItemID[i], integer));
    }
    return all;
}

bool FindParameter(int address, RegisterInfo *info) {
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
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        bool dot = s.back() == '.';
        s.pop_back();
        if (dot)
            break;
    }
    return s == "-0" ? "0" : s;
}
