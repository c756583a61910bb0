// One binding table per parameter register table: for each record, the control(s) that
// show and edit it and how its value travels between record and control. The page
// refreshers, the parameter pages' "OK" callbacks and the debug panel's are all drawn
// from it.
#pragma once

#include "registers/dataitem.h"

#include <span>

// How a value travels between a record and a control.
enum class Form {
    Real,    // a numeric control: the value as it is
    Scaled,  // a numeric control: shown as value x fullScale / rawScale, entered back
    Integer, // a switch or a ring: the integer part, truncated toward zero
};

// A control on a panel page: the page-handle global and the control id.
struct ControlRef {
    const int *page = nullptr;
    int control = 0; // 0: none

    explicit operator bool() const { return control != 0; }
    int pageHandle() const { return *page; }
};

struct RecordBinding {
    int record;
    Form form;
    ControlRef onPage;  // on the parameter page of its table
    ControlRef onDebug; // on the debug panel (dataItem6 only)
};

struct TableBinding {
    DataItem *items;
    std::span<const RecordBinding> records; // in record order
};

// The bindings of dataItem1 ... dataItem6 (table numbers 1 to 6).
const TableBinding &ParameterTableBinding(int table);

// The main-window control of each live-data record (dataItemOR), which the main window's
// refresher draws it on.
extern const int queryItemID[26];

// What an "OK" button writes into its record.
enum class EntrySource {
    PageControl,  // the record's control on the parameter page, in the record's form
    DebugControl, // the record's control on the debug panel, in the record's form
    Command,      // no control: the command value 1
};

// On the commit event: reads the entry, converts it, stores it in the record's value and
// only then raises its writeFlag. Any other event does nothing. Returns 0.
int CommitEntry(int table, int record, EntrySource source, int event);
