/*
 * Answers questions about controls from the panel descriptions: a ControlRef's page pointer is
 * matched to a tab page of the parameter-set or debug description, the control is found by id
 * among that page's controls, and its form row is found in the page's layout, which gives the unit
 * text and the OK button. Main-window lookups search that window's description the same way. An
 * unknown page, id or row gives nullptr, "" or 0.
 */
#include "ui/descriptions.h"

#include "ui/panels.h"

namespace {

// The controls and layout of a panel, or of one page of a tab control.
struct Holder {
    const std::vector<CtrlDesc> *controls = nullptr;
    const LayoutItem *layout = nullptr;
};

Holder pageOf(const PanelDesc &panel, int tab, int index) {
    for (const CtrlDesc &c : panel.controls)
        if (c.id == tab && index >= 0 && index < static_cast<int>(c.pages.size()))
            return {&c.pages[static_cast<size_t>(index)].controls,
                    &c.pages[static_cast<size_t>(index)].layout};
    return {};
}

// Which description a binding's page handle stands for.
Holder holderOf(const ControlRef &where) {
    // Matched by the global's address, not the handle it holds, so this works before any panel is
    // loaded.
    for (int i = 0; i < TABPANEL_PAGE_COUNT; ++i)
        if (where.page == &panel_set_tab[i])
            return pageOf(ParameterSetDescription(), PanelSet::TAB, i);
    for (int i = 0; i < DBG_TAB_PAGE_COUNT; ++i)
        if (where.page == &panel_debug_tab[i])
            return pageOf(DebugPanelDescription(), PanelDebg::TAB, i);
    return {};
}

const CtrlDesc *find(const Holder &holder, int control) {
    if (!holder.controls)
        return nullptr;
    for (const CtrlDesc &c : *holder.controls)
        if (c.id == control)
            return &c;
    return nullptr;
}

// Depth-first: this item's own rows are searched before its children's, and the first match wins.
const FormRow *rowOf(const LayoutItem &item, int control) {
    for (const FormRow &row : item.rows)
        if (row.field == control)
            return &row;
    for (const LayoutItem &child : item.children)
        if (const FormRow *row = rowOf(child, control))
            return row;
    return nullptr;
}

// The first text in the control's form row after it.
std::string unitOf(const Holder &holder, int control) {
    const FormRow *row = holder.layout ? rowOf(*holder.layout, control) : nullptr;
    // Only the first extra counts, and only if it is a TextMsg: a row whose first extra is a
    // button or 0 has no unit.
    if (!row || row->extras.empty() || row->extras[0] == 0)
        return {};
    const CtrlDesc *unit = find(holder, row->extras[0]);
    return unit && unit->kind == CtrlKind::TextMsg ? unit->label : std::string();
}

int buttonOf(const Holder &holder, int control) {
    const FormRow *row = holder.layout ? rowOf(*holder.layout, control) : nullptr;
    if (!row)
        return 0;
    // Every extra is scanned with 0 skipped, and the first command button wins.
    for (int extra : row->extras)
        if (const CtrlDesc *c = extra ? find(holder, extra) : nullptr;
            c && c->kind == CtrlKind::CommandButton)
            return extra;
    return 0;
}

Holder mainWindow() {
    return {&MainWindowDescription().controls, &MainWindowDescription().layout};
}

} // namespace

const CtrlDesc *DescribedControl(const ControlRef &where) {
    return find(holderOf(where), where.control);
}

std::string DescribedUnit(const ControlRef &where) {
    return unitOf(holderOf(where), where.control);
}

int DescribedButton(const ControlRef &where) {
    return buttonOf(holderOf(where), where.control);
}

const CtrlDesc *MainWindowControl(int control) {
    return find(mainWindow(), control);
}

std::string MainWindowUnit(int control) {
    return unitOf(mainWindow(), control);
}
