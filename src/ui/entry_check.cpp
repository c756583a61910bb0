#include "ui/entry_check.h"

#include "registers/scaling.h"
#include "ui/bindings.h"
#include "ui/descriptions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex handlerMutex;
EntryRefusedHandler refusedHandler;
WriteGuard writeGuard;

struct Row {
    const RecordBinding *binding;
    DataItem *record;
    const CtrlDesc *control; // on the page, else on the debug panel
    std::string unit;
};

Row rowOf(int table, int record, EntrySource source = EntrySource::PageControl) {
    const TableBinding &b = ParameterTableBinding(table);
    const RecordBinding &binding = b.records[static_cast<size_t>(record)];
    bool debug = source == EntrySource::DebugControl || !binding.onPage;
    const ControlRef &where = debug && binding.onDebug ? binding.onDebug : binding.onPage;
    return {&binding, &b.items[record], DescribedControl(where), DescribedUnit(where)};
}

// A number in the row's units: exact as entered ("11", "3.2"), or as the row shows it
// (whole numbers as they are, scaled ones with 2 decimals: "-5.00").
std::string number(const Row &row, double value, bool exact) {
    char text[64];
    bool whole = value == std::trunc(value) && std::fabs(value) < 1e15;
    if (whole && (exact || row.binding->form != Form::Scaled))
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (exact)
        std::snprintf(text, sizeof text, "%.10g", value);
    else if (row.binding->form == Form::Integer)
        std::snprintf(text, sizeof text, "%.0f", std::trunc(value));
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string withUnit(const Row &row, const std::string &text) {
    return row.unit.empty() ? text : text + " " + row.unit;
}

// How many decimals an entry has ("5.0001": 4).
int decimalsOf(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    const char *dot = std::strchr(text, '.');
    if (!dot || std::strchr(text, 'e'))
        return 0;
    return static_cast<int>(std::strlen(dot + 1));
}

// "0 No ebrake, 1 Ebrake-switch, 2 Ebrake-throttle".
std::string choicesText(const std::vector<RingItem> &items) {
    std::string text;
    for (const RingItem &item : items)
        text += (text.empty() ? "" : ", ") + std::to_string(item.value) + " " + item.text;
    return text;
}

// What one control of the row allows: its range, its choices, a switch's 0 or 1. "" when
// it allows the entry.
std::string controlRefusal(const Row &row, const CtrlDesc *control, double entered,
                           const std::string &asEntered) {
    if (!control)
        return {};
    if (control->kind == CtrlKind::Numeric &&
        (entered < control->minValue || entered > control->maxValue))
        return asEntered +
               " is outside this parameter's range: " + number(row, control->minValue, true) +
               " to " + withUnit(row, number(row, control->maxValue, true));
    if (control->kind == CtrlKind::Ring) {
        for (const RingItem &item : control->items)
            if (item.value == entered)
                return {};
        return asEntered +
               " is not one of this parameter's choices: " + choicesText(control->items);
    }
    if (control->kind == CtrlKind::BinarySwitch && entered != 0 && entered != 1)
        return asEntered + " is not 0 or 1: this parameter is a switch (0 " + control->offText +
               ", 1 " + control->onText + ")";
    return {};
}

// The row's units of a raw value.
double shown(const Row &row, double raw) {
    return row.binding->form == Form::Scaled ? ScaledValue(*row.record, raw) : raw;
}

EntryCheck refused(double raw, std::string why) {
    EntryCheck check;
    check.raw = raw;
    check.why = std::move(why);
    return check;
}

EntryCheck checkRaw(const Row &row, double raw, const std::string &asEntered) {
    EntryCheck check;
    check.raw = raw;
    if (!std::isfinite(raw)) {
        check.why = asEntered + " is not a number";
        return check;
    }
    long long sent = TruncatedWhole(raw);
    if (sent < REGISTER_MIN || sent > REGISTER_MAX) {
        double lo = shown(row, REGISTER_MIN), hi = shown(row, REGISTER_MAX);
        if (lo > hi)
            std::swap(lo, hi);
        check.why = asEntered + " does not fit this register: " + number(row, lo, false) + " to " +
                    withUnit(row, number(row, hi, false));
        return check;
    }
    check.ok = true;
    return check;
}

} // namespace

std::string EntryText(int table, int record, double entered) {
    Row row = rowOf(table, record);
    return withUnit(row, number(row, entered, true));
}

namespace {

// The entry converted to the register's raw value and held to what the register holds;
// the note says when less goes out than was entered.
EntryCheck converted(const Row &row, double entered, const std::string &asEntered) {
    double raw = row.binding->form == Form::Scaled ? RawValue(*row.record, entered) : entered;
    EntryCheck check = checkRaw(row, raw, asEntered);
    if (check.ok) {
        // What a read will show once the integer part has gone out; an entry finer than the
        // row shows is noted too, as the row would hide the difference.
        double back = shown(row, static_cast<double>(TruncatedWhole(raw)));
        bool finer = row.binding->form == Form::Scaled && decimalsOf(entered) > 2;
        if (finer || number(row, back, false) != number(row, entered, false))
            check.note = number(row, entered, true) + " sent as " + number(row, back, false);
    }
    return check;
}

} // namespace

EntryCheck CheckEntry(int table, int record, double entered, EntrySource source) {
    Row row = rowOf(table, record, source);
    std::string asEntered = withUnit(row, number(row, entered, true));
    if (!std::isfinite(entered))
        return refused(entered, "the entry is not a number");
    std::string why = controlRefusal(row, row.control, entered, asEntered);
    if (!why.empty())
        return refused(entered, why);
    return converted(row, entered, asEntered);
}

EntryCheck CheckRegisterEntry(int table, int record, double entered) {
    Row row = rowOf(table, record);
    std::string asEntered = withUnit(row, number(row, entered, true));
    if (!std::isfinite(entered))
        return refused(entered, "the entry is not a number");
    // The register takes what any of its rows takes (the debug panel's run-mode ring has
    // choices the DEBUG page's lacks); refused, the first row's reason is given.
    const RecordBinding &binding = *row.binding;
    std::string first;
    for (const ControlRef *where : {&binding.onPage, &binding.onDebug}) {
        if (!*where)
            continue;
        std::string why = controlRefusal(row, DescribedControl(*where), entered, asEntered);
        if (why.empty())
            return converted(row, entered, asEntered);
        if (first.empty())
            first = why;
    }
    if (!first.empty())
        return refused(entered, first);
    return converted(row, entered, asEntered);
}

EntryCheck CheckRaw(int table, int record, double raw) {
    Row row = rowOf(table, record);
    char text[32];
    std::snprintf(text, sizeof text, "raw value %.0f", raw);
    return checkRaw(row, raw, std::isfinite(raw) ? text : "the raw value");
}

void SetWriteGuard(WriteGuard guard) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    writeGuard = std::move(guard);
}

bool WriteGuardAllows(int table, int record, double raw) {
    WriteGuard guard;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        guard = writeGuard;
    }
    return !guard || guard(table, record, raw);
}

void SetEntryRefusedHandler(EntryRefusedHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    refusedHandler = std::move(handler);
}

void TellEntryRefused(int table, int record, const std::string &why) {
    EntryRefusedHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = refusedHandler;
    }
    if (handler)
        handler(table, record, why);
}
