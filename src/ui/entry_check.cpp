#include "ui/entry_check.h"

#include "registers/scaling.h"
#include "ui/bindings.h"
#include "ui/descriptions.h"

#include <cmath>
#include <cstdio>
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
    if (row.binding->form == Form::Integer ||
        (whole && (exact || row.binding->form != Form::Scaled)))
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (exact)
        std::snprintf(text, sizeof text, "%g", value);
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string withUnit(const Row &row, const std::string &text) {
    return row.unit.empty() ? text : text + " " + row.unit;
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

EntryCheck CheckEntry(int table, int record, double entered, EntrySource source) {
    Row row = rowOf(table, record, source);
    std::string asEntered = withUnit(row, number(row, entered, true));
    if (!std::isfinite(entered))
        return refused(entered, "the entry is not a number");
    if (row.control && row.control->kind == CtrlKind::Numeric &&
        (entered < row.control->minValue || entered > row.control->maxValue))
        return refused(entered, asEntered + " is outside this parameter's range: " +
                                    number(row, row.control->minValue, true) + " to " +
                                    withUnit(row, number(row, row.control->maxValue, true)));
    if (row.control && row.control->kind == CtrlKind::Ring) {
        bool held = false;
        for (const RingItem &item : row.control->items)
            held = held || item.value == entered;
        if (!held)
            return refused(entered, asEntered + " is not one of this parameter's choices");
    }
    double raw = row.binding->form == Form::Scaled ? RawValue(*row.record, entered) : entered;
    EntryCheck check = checkRaw(row, raw, asEntered);
    if (check.ok) {
        // What a read will show once the integer part has gone out.
        double back = shown(row, static_cast<double>(TruncatedWhole(raw)));
        if (number(row, back, false) != number(row, entered, false))
            check.note = number(row, entered, true) + " sent as " + number(row, back, true);
    }
    return check;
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
