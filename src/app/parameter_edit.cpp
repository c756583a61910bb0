#include "app/parameter_edit.h"

#include "platform/uir.h"
#include "ui/bindings.h"

// The page handle of the record's binding, not the panel a callback is called with, names
// where the control is.
#define QEN_DEFINE_EDIT(name, table, record, source)                                               \
    int name(int, int, int event, void *, int, int) {                                              \
        return CommitEntry(table, record, EntrySource::source, event);                             \
    }
QEN_PARAMETER_EDITS(QEN_DEFINE_EDIT)

void RegisterParameterEditCallbacks() {
#define QEN_REGISTER_EDIT(name, table, record, source) RegisterCtrlCallback(#name, name);
    QEN_PARAMETER_EDITS(QEN_REGISTER_EDIT)
}
