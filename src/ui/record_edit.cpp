// Committing an entry from a value control into its register record.
#include "ui/bindings.h"

#include "platform/userint.h"
#include "registers/scaling.h"

namespace {

double readEntry(const ControlRef &control, Form form, const DataItem &record) {
    double entry = 0.0;
    switch (form) {
    case Form::Real:
        GetCtrlVal(control.pageHandle(), control.control, &entry);
        break;
    case Form::Integer: {
        int item = -1; // what is stored if the control delivers nothing
        GetCtrlVal(control.pageHandle(), control.control, &item);
        entry = item;
        break;
    }
    case Form::Scaled:
        GetCtrlVal(control.pageHandle(), control.control, &entry);
        entry = RawValue(record, entry);
        break;
    }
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
    if (source != EntrySource::Command)
        entry = readEntry(source == EntrySource::PageControl ? row.onPage : row.onDebug, row.form,
                          item);
    item.value = entry;
    item.writeFlag = 1;
    return 0;
}
