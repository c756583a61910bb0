/*
 * Defines one callback for each QEN_DEBUG_EDITS entry, handing its event to CommitEntry for that
 * record of table 6 with the debug-panel control as source, plus the page-change refresher;
 * RegisterDebugCallbacks registers them all under their names.
 */
#include "ui/debug.h"

#include "platform/uir.h"
#include "platform/userint.h"
#include "registers/dataitem.h"
#include "ui/bindings.h"

#define QEN_DEFINE_DEBUG_EDIT(name, record)                                                        \
    int name(int, int, int event, void *, int, int) {                                              \
        return CommitEntry(6, record, EntrySource::DebugControl, event);                           \
    }
QEN_DEBUG_EDITS(QEN_DEFINE_DEBUG_EDIT)

// Both pages show the same table: either page change reads it again and redraws it.
int refreshDebugTab(int, int, int event, void *, int, int) {
    if (event != EVENT_ACTIVE_TAB_CHANGE)
        return 0;
    dataItem6[0].readFlag = 1;
    for (DataItem &record : dataItem6)
        record.refreshFlag = 1;
    return 0;
}

void RegisterDebugCallbacks() {
// #name gives the text by which the panel description names the callback.
#define QEN_REGISTER_DEBUG_EDIT(name, record) RegisterCtrlCallback(#name, name);
    QEN_DEBUG_EDITS(QEN_REGISTER_DEBUG_EDIT)
    RegisterCtrlCallback("refreshDebugTab", refreshDebugTab);
}
