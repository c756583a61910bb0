// The rows of the main window's fault list ("Error list"), one a fault bit, as data: the
// panel shows their texts, the tools name the faults from them.
#pragma once

#include "registers/live_records.h"

struct FaultRow {
    const char *text; // as the list shows it, misspellings included
    bool reserved;    // a bit with no fault behind it ("resved", "reseved", "resvd")
};

// Row 1 to 48: bit (row - 1) % 16 of fault word (row - 1) / 16.
const FaultRow &FaultListRow(int row);
