// The control store: values, attributes, ring items and table cells, under one lock.
// Every change is published to the view in the order it was made.
#include "core.h"
#include "testing.h"

#include <algorithm>

namespace platform {

// A function-local static, so the one store is built on first use and every core file that calls
// TheStore shares it.
Store &TheStore() {
    static Store store;
    return store;
}

namespace {
// Counting stays off until a test turns it on with CountUserInterfaceCalls; turning it on does not
// reset callCount.
std::atomic<bool> countingCalls{false};
std::atomic<unsigned long long> callCount{0};
// Set by WatchUserInterfaceCalls; an empty function means nobody is watching.
std::function<void(const char *, int, int)> callWatcher;
} // namespace

// Runs the watcher on the calling thread. From Publish that thread still holds the store lock, so
// a watcher must not call anything that takes the store mutex again, since std::mutex is not
// recursive.
void TellCallWatcher(const char *call, int panel, int control) {
    if (callWatcher)
        callWatcher(call, panel, control);
}

// Only the calls that change a control call this, and each such call counts once whether or not it
// succeeds.
void NoteUserInterfaceCall() {
    if (countingCalls.load(std::memory_order_relaxed))
        ++callCount;
}

// The sequence number goes up and the watcher is told even when there is no view. So seq counts
// every change made through Publish, not every update delivered.
void Publish(Control &ctrl, int panel, int control, ControlUpdate::Kind kind, double number,
             int integer, const std::string &text, int cell) {
    ++ctrl.state.seq;
    TellCallWatcher("control", panel, control);
    ViewBackend *view = TheRunTime().backend;
    // There is no view before InitRunTime or after CloseRunTime: the change is kept in the store
    // but nothing is queued.
    if (!view)
        return;
    ControlUpdate update;
    update.kind = kind;
    update.panel = panel;
    update.control = control;
    // The update carries the control's new sequence number, the same value GetControlState will
    // now report.
    update.seq = ctrl.state.seq;
    update.number = number;
    update.integer = integer;
    update.text = text;
    update.cell = cell;
    view->controlUpdated(update);
}

// Copies the whole state under the lock. Returns false, leaving *state untouched, when the panel
// or control does not exist.
bool GetControlState(int panel, int control, ControlState *state) {
    return WithControl(panel, control, [&](Control &ctrl) {
               *state = ctrl.state;
               return UIE_OK;
           }) == UIE_OK;
}

// Stores an edit the user made in the view. It bumps seq and userEdits but does not Publish, so
// the view is not sent its own edit back. The value is clamped to the range: with a range of
// 0..10, an edit of 12 is stored as 10. Returns the new seq, or 0 when the control does not exist.
unsigned long long StoreUserNumber(int panel, int control, double value) {
    unsigned long long seq = 0;
    WithControl(panel, control, [&](Control &ctrl) {
        ctrl.state.number = std::clamp(value, ctrl.state.desc->minValue, ctrl.state.desc->maxValue);
        seq = ++ctrl.state.seq;
        ++ctrl.state.userEdits;
        return UIE_OK;
    });
    return seq;
}

// Stores the value as given, without the per-kind checks that setInteger makes.
unsigned long long StoreUserInteger(int panel, int control, int value) {
    unsigned long long seq = 0;
    WithControl(panel, control, [&](Control &ctrl) {
        ctrl.state.integer = value;
        seq = ++ctrl.state.seq;
        ++ctrl.state.userEdits;
        return UIE_OK;
    });
    return seq;
}

} // namespace platform

// These are the entry points that testing.h declares.
void CountUserInterfaceCalls(bool on) {
    platform::countingCalls = on;
}
void WatchUserInterfaceCalls(UserInterfaceCallWatcher watcher) {
    platform::callWatcher = std::move(watcher);
}
unsigned long long UserInterfaceCallCount() {
    return platform::callCount;
}

using namespace platform;
using UK = ControlUpdate::Kind;

namespace {

// The tests are negated so that NaN fails both of them. NaN gives 0, anything at or below
// -2147483649 gives INT_MIN, anything at or above 2^31 gives INT_MAX, and the rest truncates
// toward zero: -3.7 gives -3.
int truncateToInt(double value) {
    if (!(value > -2147483649.0))
        return value != value ? 0 : -2147483647 - 1;
    if (!(value < 2147483648.0))
        return 2147483647;
    return static_cast<int>(value);
}

// A numeric with a range takes the nearest value inside it.
double coerce(const Control &ctrl, double value) {
    // std::clamp needs minValue <= maxValue. With a range of 0..100, 150 becomes 100 and -5
    // becomes 0.
    return std::clamp(value, ctrl.state.desc->minValue, ctrl.state.desc->maxValue);
}

// An empty ring holds no value.
bool ringHolds(const Control &ctrl, int value) {
    return std::any_of(ctrl.state.items.begin(), ctrl.state.items.end(),
                       [value](const RingItem &item) { return item.value == value; });
}

CtrlKind kindOf(const Control &ctrl) {
    return ctrl.state.desc->kind;
}

// The value of the integer-valued kinds (and a numeric's, truncated).
int readInteger(const Control &ctrl, int *value) {
    // Kinds that are not listed return UIE_BAD_CONTROL and leave *value as it was. A numeric of
    // 2.9 reads as 2.
    switch (kindOf(ctrl)) {
    case CtrlKind::Numeric:
        *value = truncateToInt(ctrl.state.number);
        return UIE_OK;
    case CtrlKind::Ring:
    case CtrlKind::BinarySwitch:
    case CtrlKind::Led:
    case CtrlKind::Tab:
        *value = ctrl.state.integer;
        return UIE_OK;
    default:
        return UIE_BAD_CONTROL;
    }
}

// The call is counted before the lookup, so a failed call counts too.
int setInteger(int panel, int control, int value) {
    NoteUserInterfaceCall();
    return WithControl(panel, control, [&](Control &ctrl) {
        switch (kindOf(ctrl)) {
        case CtrlKind::Numeric:
            // The int is widened to double and clamped to the numeric's range.
            ctrl.state.number = coerce(ctrl, value);
            Publish(ctrl, panel, control, UK::Number, ctrl.state.number);
            return UIE_OK;
        case CtrlKind::Ring:
            // A ring accepts only a value that one of its items carries. That is the item's value,
            // not its position.
            if (!ringHolds(ctrl, value))
                return UIE_BAD_VALUE; // the ring keeps its item
            break;
        case CtrlKind::BinarySwitch:
            if (value != 0 && value != 1)
                return UIE_BAD_VALUE;
            break;
        case CtrlKind::Led:
            // An LED takes any non-zero value as on: 5 is stored as 1.
            value = value != 0 ? 1 : 0;
            break;
        case CtrlKind::Tab:
            // A tab takes a page index from 0 to one less than the number of pages. With 3 pages,
            // 3 is rejected.
            if (value < 0 || value >= static_cast<int>(ctrl.state.pageHandles.size()))
                return UIE_BAD_VALUE;
            break;
        default:
            return UIE_BAD_CONTROL;
        }
        // Every integer-valued kind that passed its check stores and publishes the value the same
        // way.
        ctrl.state.integer = value;
        Publish(ctrl, panel, control, UK::Integer, 0.0, value);
        return UIE_OK;
    });
}

// Cells are addressed from 1, with x as the column and y as the row, and stored row by row. With 4
// columns, cell (2,3) is (3-1)*4 + (2-1) = 9. Returns -1 when the control is not a table or the
// cell lies outside it.
int cellIndex(const Control &ctrl, Point cell) {
    const CtrlDesc *desc = ctrl.state.desc;
    if (desc->kind != CtrlKind::Table || cell.x < 1 || cell.x > desc->cols || cell.y < 1 ||
        cell.y > desc->rows)
        return -1;
    return (cell.y - 1) * desc->cols + (cell.x - 1);
}

// Uses the same bounds as truncateToInt: true exactly when the value truncates to an int.
// -2147483648.9 passes, and NaN fails.
bool isIntegerRange(double value) {
    return value > -2147483649.0 && value < 2147483648.0;
}

} // namespace

// A numeric gives its exact double. The other integer-valued kinds are widened from their int.
int GetCtrlVal(int panel, int control, double *value) {
    return WithControl(panel, control, [&](Control &ctrl) {
        if (kindOf(ctrl) == CtrlKind::Numeric) {
            *value = ctrl.state.number;
            return UIE_OK;
        }
        int integer = 0;
        int status = readInteger(ctrl, &integer);
        if (status == UIE_OK)
            *value = integer;
        return status;
    });
}

// A numeric's value is truncated here: 7.8 reads as 7.
int GetCtrlVal(int panel, int control, int *value) {
    return WithControl(panel, control, [&](Control &ctrl) { return readInteger(ctrl, value); });
}

int GetCtrlVal(int panel, int control, std::string *value) {
    return WithControl(panel, control, [&](Control &ctrl) {
        // A ring gives the text of the item whose value is current. With duplicate values the last
        // match wins, because the loop does not stop at the first. When no item matches, *value
        // keeps what it held.
        if (kindOf(ctrl) == CtrlKind::Ring) {
            for (const auto &item : ctrl.state.items)
                if (item.value == ctrl.state.integer)
                    *value = item.text;
            return UIE_OK;
        }
        *value = ctrl.state.text;
        return UIE_OK;
    });
}

int SetCtrlVal(int panel, int control, int value) {
    return setInteger(panel, control, value);
}

// This runs in two passes. The first, under the lock, handles a numeric and only finds out the
// kind for any other control. Any other kind is then set through setInteger, which takes the lock
// again, so the control may have gone in between and setInteger will report it.
int SetCtrlVal(int panel, int control, double value) {
    bool numeric = false;
    int status = WithControl(panel, control, [&](Control &ctrl) {
        if (kindOf(ctrl) != CtrlKind::Numeric)
            return UIE_OK;
        numeric = true;
        if (value != value)
            return UIE_BAD_VALUE; // NaN is no number to show
        ctrl.state.number = coerce(ctrl, value);
        Publish(ctrl, panel, control, UK::Number, ctrl.state.number);
        return UIE_OK;
    });
    // Each path counts the call exactly once: here, at the range check, or inside setInteger.
    if (status != UIE_OK || numeric) {
        NoteUserInterfaceCall();
        return status;
    }
    // Integer-valued controls take the integer part, truncated toward zero.
    if (!isIntegerRange(value)) {
        NoteUserInterfaceCall();
        return UIE_BAD_VALUE; // NaN or outside the integer range
    }
    // The cast truncates toward zero: 3.9 sets a ring to 3, and -0.5 becomes 0.
    return setInteger(panel, control, static_cast<int>(value));
}

int SetCtrlVal(int panel, int control, const char *value) {
    NoteUserInterfaceCall();
    return WithControl(panel, control, [&](Control &ctrl) {
        if (kindOf(ctrl) != CtrlKind::TextMsg && kindOf(ctrl) != CtrlKind::CommandButton)
            return UIE_BAD_CONTROL;
        // A null pointer is stored as an empty string.
        ctrl.state.text = value ? value : "";
        Publish(ctrl, panel, control, UK::Text, 0.0, 0, ctrl.state.text);
        return UIE_OK;
    });
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    // The interval is a double, so its handling lives in the double overload.
    if (attribute == ATTR_INTERVAL)
        return SetCtrlAttribute(panel, control, attribute, static_cast<double>(value));
    NoteUserInterfaceCall();
    return WithControl(panel, control, [&](Control &ctrl) {
        CtrlKind kind = kindOf(ctrl);
        switch (attribute) {
        case ATTR_ON_COLOR:
        case ATTR_OFF_COLOR:
            if (kind != CtrlKind::Led)
                return UIE_BAD_ATTRIBUTE;
            (attribute == ATTR_ON_COLOR ? ctrl.state.onColor : ctrl.state.offColor) =
                value & 0xFFFFFF;
            break;
        case ATTR_ENABLED:
            if (kind != CtrlKind::Timer)
                return UIE_BAD_ATTRIBUTE;
            ctrl.state.enabled = value != 0;
            // Clearing nextTick makes the headless loop start a fresh period from the next scan
            // instead of keeping the old deadline.
            ctrl.nextTick = {};
            break;
        case ATTR_VISIBLE:
            // Any kind of control can be shown or hidden.
            ctrl.state.visible = value != 0;
            break;
        default:
            return UIE_BAD_ATTRIBUTE;
        }
        Publish(ctrl, panel, control, UK::Resync);
        return UIE_OK;
    });
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    if (attribute != ATTR_INTERVAL) {
        // A double for an int attribute must truncate to an int. It is then forwarded to the int
        // overload, which counts the call.
        if (!isIntegerRange(value))
            return UIE_BAD_VALUE;
        return SetCtrlAttribute(panel, control, attribute, static_cast<int>(value));
    }
    NoteUserInterfaceCall();
    return WithControl(panel, control, [&](Control &ctrl) {
        if (kindOf(ctrl) != CtrlKind::Timer)
            return UIE_BAD_ATTRIBUTE;
        // The negated test also rejects NaN. The interval is in seconds, as tickTimers reads it,
        // so it must be above 0 and at most 1e6.
        if (!(value > 0) || value > 1e6)
            return UIE_BAD_VALUE;
        ctrl.state.interval = value;
        ctrl.nextTick = {};
        Publish(ctrl, panel, control, UK::Resync);
        return UIE_OK;
    });
}

int GetCtrlAttribute(int panel, int control, int attribute, int *value) {
    return WithControl(panel, control, [&](Control &ctrl) {
        // No kind is checked: any control reports these fields. ATTR_INTERVAL is not an int
        // attribute here and falls to UIE_BAD_ATTRIBUTE.
        switch (attribute) {
        case ATTR_ON_COLOR:
            *value = ctrl.state.onColor;
            return UIE_OK;
        case ATTR_OFF_COLOR:
            *value = ctrl.state.offColor;
            return UIE_OK;
        case ATTR_ENABLED:
            *value = ctrl.state.enabled ? 1 : 0;
            return UIE_OK;
        case ATTR_VISIBLE:
            *value = ctrl.state.visible ? 1 : 0;
            return UIE_OK;
        default:
            return UIE_BAD_ATTRIBUTE;
        }
    });
}

int GetCtrlAttribute(int panel, int control, int attribute, double *value) {
    if (attribute != ATTR_INTERVAL) {
        int v = 0;
        // Reads through the int overload. On failure *value becomes 0, because v starts at 0.
        int status = GetCtrlAttribute(panel, control, attribute, &v);
        *value = v;
        return status;
    }
    return WithControl(panel, control, [&](Control &ctrl) {
        *value = ctrl.state.interval;
        return UIE_OK;
    });
}

int GetActiveTabPage(int panel, int tabControl, int *pageIndex) {
    return WithControl(panel, tabControl, [&](Control &ctrl) {
        if (kindOf(ctrl) != CtrlKind::Tab)
            return UIE_BAD_CONTROL;
        *pageIndex = ctrl.state.integer;
        return UIE_OK;
    });
}

int SetActiveTabPage(int panel, int tabControl, int pageIndex) {
    // Goes through setInteger, so a tab's index is checked against its pages.
    return setInteger(panel, tabControl, pageIndex);
}

int ClearListCtrl(int panel, int control) {
    return WithControl(panel, control, [&](Control &ctrl) {
        if (kindOf(ctrl) != CtrlKind::Ring)
            return UIE_BAD_CONTROL;
        // The current value is kept even though no item now holds it. The next InsertListItem
        // replaces it with the first item's value.
        ctrl.state.items.clear();
        Publish(ctrl, panel, control, UK::Resync);
        return UIE_OK;
    });
}

int InsertListItem(int panel, int control, int index, const char *text, int value) {
    return WithControl(panel, control, [&](Control &ctrl) {
        if (kindOf(ctrl) != CtrlKind::Ring)
            return UIE_BAD_CONTROL;
        auto &items = ctrl.state.items;
        int size = static_cast<int>(items.size());
        // An index of -1 or size appends, and 0 to size-1 inserts before that position. With 3
        // items, index 3 appends and 4 is rejected.
        if (index < -1 || index > size)
            return UIE_BAD_VALUE;
        items.insert(index < 0 ? items.end() : items.begin() + index,
                     RingItem{text ? text : "", value});
        // After the insert the ring is never empty, so front() is valid. A current value that no
        // item holds moves to the first item's value.
        if (!ringHolds(ctrl, ctrl.state.integer))
            ctrl.state.integer = items.front().value;
        Publish(ctrl, panel, control, UK::Resync);
        return UIE_OK;
    });
}

namespace {

// A table's cell: fn(ctrl, index) once the control is found, the attribute is one a cell
// has (the text colour; none asked for: any), and the cell is within the table.
template <typename Fn> int WithCell(int panel, int control, Point cell, int attribute, Fn fn) {
    // The attribute is checked before the cell, so a wrong attribute gives UIE_BAD_ATTRIBUTE even
    // for a bad cell. A control that is not a table makes cellIndex return -1, which gives
    // UIE_BAD_VALUE, not UIE_BAD_CONTROL.
    return WithControl(panel, control, [&](Control &ctrl) {
        if (attribute >= 0 && attribute != ATTR_TEXT_COLOR)
            return UIE_BAD_ATTRIBUTE;
        int index = cellIndex(ctrl, cell);
        // The index is valid for both cells and cellColors, because initControl sizes both to
        // rows*cols.
        return index < 0 ? UIE_BAD_VALUE : fn(ctrl, index);
    });
}

// Any negative attribute skips the attribute check in WithCell.
constexpr int NO_ATTRIBUTE = -1;

} // namespace

int SetTableCellVal(int panel, int control, Point cell, const char *text) {
    NoteUserInterfaceCall();
    return WithCell(panel, control, cell, NO_ATTRIBUTE, [&](Control &ctrl, int index) {
        // A null pointer is stored as an empty cell.
        ctrl.state.cells[index] = text ? text : "";
        Publish(ctrl, panel, control, UK::CellText, 0.0, 0, ctrl.state.cells[index], index);
        return UIE_OK;
    });
}

int GetTableCellVal(int panel, int control, Point cell, std::string *text) {
    return WithCell(panel, control, cell, NO_ATTRIBUTE, [&](Control &ctrl, int index) {
        *text = ctrl.state.cells[index];
        return UIE_OK;
    });
}

int SetTableCellAttribute(int panel, int control, Point cell, int attribute, int value) {
    NoteUserInterfaceCall();
    return WithCell(panel, control, cell, attribute, [&](Control &ctrl, int index) {
        // Masked to 24 bits like the LED colours, and published with the cell's index so the view
        // can find the cell.
        ctrl.state.cellColors[index] = value & 0xFFFFFF;
        Publish(ctrl, panel, control, UK::CellColor, 0.0, ctrl.state.cellColors[index], {}, index);
        return UIE_OK;
    });
}

int GetTableCellAttribute(int panel, int control, Point cell, int attribute, int *value) {
    return WithCell(panel, control, cell, attribute, [&](Control &ctrl, int index) {
        *value = ctrl.state.cellColors[index];
        return UIE_OK;
    });
}
