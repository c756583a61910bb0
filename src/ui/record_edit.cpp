// Committing an entry from a value control into its register record.
#include "ui/bindings.h"

#include "platform/userint.h"
#include "registers/scaling.h"
#include "ui/entry_check.h"

namespace {

// The entry as its control shows it (the row's units).
double readEntry(const ControlRef &control, Form form) {
    double entry = 0.0;
    if (form == Form::Integer) {
        int item = -1; // what is stored if the control delivers nothing
        GetCtrlVal(control.pageHandle(), control.control, &item);
        return item;
    }
    GetCtrlVal(control.pageHandle(), control.control, &entry);
    return entry;
}

} // namespace

int CommitEntry(int table, int record, EntrySource source, int event) {
    if (event != EVENT_COMMIT)
        return 0;
    const TableBinding &binding = ParameterTableBinding(table);
    const RecordBinding &row = binding.records[record];
    DataItem &item = binding.items[record];
    double entry = 1.0; // a command
    if (source != EntrySource::Command) {
        // Converted and checked first: a value the register cannot hold is not sent (it
        // would go out wrapped round), the row is told why, and its control shows the
        // record's value again.
        const ControlRef &control = source == EntrySource::PageControl ? row.onPage : row.onDebug;
        EntryCheck check = CheckEntry(table, record, readEntry(control, row.form), source);
        if (!check.ok) {
            item.refreshFlag = 1;
            TellEntryRefused(table, record, check.why);
            return 0;
        }
        entry = check.raw;
    }
    if (!WriteGuardAllows(table, record, entry))
        return 0;
    item.value = entry;
    item.writeFlag = 1;
    return 0;
}
