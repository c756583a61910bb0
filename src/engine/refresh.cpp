// The display refreshers: every flagged record drawn onto its control(s). The parameter
// pages and the debug panel follow the binding tables; the main window follows its own
// rules for numbers, status rings and bit words.
#include "engine/refresh.h"

#include "platform/userint.h"
#include "registers/dataitem.h"
#include "registers/live_records.h"
#include "registers/scaling.h"
#include "ui/bindings.h"
#include "ui/panels.h"

namespace {

void draw(const ControlRef &target, Form form, const DataItem &record, double value) {
    if (!target)
        return;
    switch (form) {
    case Form::Real:
        SetCtrlVal(target.pageHandle(), target.control, value);
        break;
    case Form::Scaled:
        SetCtrlVal(target.pageHandle(), target.control, ScaledValue(record, value));
        break;
    case Form::Integer:
        SetCtrlVal(target.pageHandle(), target.control, TruncatedInt(value));
        break;
    }
}

// The flag is cleared before value is read: a reply landing meanwhile raises it again and
// is drawn on the next pass. The parameter page's control first, then the debug panel's.
void refreshTable(int table) {
    const TableBinding &binding = ParameterTableBinding(table);
    for (const RecordBinding &b : binding.records) {
        DataItem &record = binding.items[b.record];
        if (record.refreshFlag == 0)
            continue;
        record.refreshFlag = 0;
        double value = record.value;
        draw(b.onPage, b.form, record, value);
        draw(b.onDebug, b.form, record, value);
    }
}

} // namespace

void refreshTABPANEL_1() {
    refreshTable(1);
}
void refreshTABPANEL_2() {
    refreshTable(2);
}
void refreshTABPANEL_3() {
    refreshTable(3);
}
void refreshTABPANEL_4() {
    refreshTable(4);
}
void refreshTABPANEL_5() {
    refreshTable(5);
}
void refreshTABPANEL_6() {
    refreshTable(6);
}

// ---- Main window ----

int inputIOstatue = 0;
int outputIOstatue = 0;
int err1statue = 0;
int err2statue = 0;
int err3statue = 0;

void ResetDrawnStatusWords() {
    inputIOstatue = outputIOstatue = err1statue = err2statue = err3statue = 0;
}

namespace {

bool bit(int word, int b) {
    return (static_cast<unsigned>(word) >> b) & 1u;
}

// A status table's value column, redrawn only when its word changes. The flag stays up:
// the word is compared on every pass.
void drawStatusWord(double value, int &saved, int control, int bits, const char *set,
                    const char *clear) {
    if (value == static_cast<double>(saved))
        return;
    saved = TruncatedInt(value);
    for (int b = 0; b < bits; ++b)
        SetTableCellVal(panelMain, control, MakePoint(2, b + 1), bit(saved, b) ? set : clear);
}

// Sixteen rows of the fault list: red while the bit is set, black while it is clear.
void drawFaultWord(double value, int &saved, int group) {
    if (value == static_cast<double>(saved))
        return;
    saved = TruncatedInt(value);
    for (int b = 0; b < 16; ++b)
        SetTableCellAttribute(panelMain, PanelMain::TABLE_1, MakePoint(1, b + 1 + 16 * group),
                              ATTR_TEXT_COLOR, bit(saved, b) ? 0xFF0000 : 0x000000);
}

} // namespace

void refreshQUERY() {
    using namespace PanelMain;
    for (int i = 0; i < DATAITEM_OR_NUM; ++i) {
        DataItem &record = dataItemOR[i];
        if (record.refreshFlag == 0)
            continue;
        double value = record.value;
        switch (i) {
        case LIVE_SYSTEM_STATUS:
        case LIVE_HALL_TEST_STATUS:
        case LIVE_RESTORE_STATUS: // a status code without an item leaves its ring as it was
            SetCtrlVal(panelMain, queryItemID[i], TruncatedInt(value));
            record.refreshFlag = 0;
            break;
        case LIVE_INPUT_STATUS:
            drawStatusWord(value, inputIOstatue, TABLE_2, 8, "HIGH", "LOW");
            break;
        case LIVE_OUTPUT_STATUS:
            drawStatusWord(value, outputIOstatue, TABLE_3, 4, "高", "低");
            break;
        case LIVE_FAULT_WORD_1:
            drawFaultWord(value, err1statue, 0);
            break;
        case LIVE_FAULT_WORD_2:
            drawFaultWord(value, err2statue, 1);
            break;
        case LIVE_FAULT_WORD_3:
            drawFaultWord(value, err3statue, 2);
            break;
        default:
            SetCtrlVal(panelMain, queryItemID[i], ScaledValue(record, value));
            record.refreshFlag = 0; // after drawing: a reply meanwhile waits for the next one
            break;
        }
    }
}
