/*
 * Puts a small label in the grid cell to the right of each parameter row's OK button and keeps it
 * showing what became of that row's last write. The constructor finds each row's fields, places a
 * mark beside each, and puts the usual range in the field's tooltip. tick first applies the
 * tracker's write events through follow, then compares each field with its record to show Waiting
 * or Edited. A refused, unanswered or unsent write sets the read flag on item 0 of that table.
 */
#include "tools/desktop/row_marks.h"

#include "platform/qt_view.h"
#include "platform/userint.h"
#include "platform/view_backend.h"
#include "registers/scaling.h"
#include "tools/common/catalogue.h"
#include "tools/common/plausible_ranges.h"
#include "tools/common/value_check.h"
#include "ui/descriptions.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace {

// The grid a widget stands in, and where.
QGridLayout *gridOf(QLayout *layout, QWidget *widget, int *row, int *column) {
    // Searches the layout, and depth first every nested layout, for the grid that holds widget;
    // row and column receive its cell.
    if (!layout)
        return nullptr;
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int index = grid->indexOf(widget);
        if (index >= 0) {
            int rowSpan, columnSpan;
            grid->getItemPosition(index, row, column, &rowSpan, &columnSpan);
            return grid;
        }
    }
    // itemAt also gives widget and spacer items, whose layout() is null; the null check at the top
    // turns those into a miss.
    for (int i = 0; i < layout->count(); ++i)
        if (QGridLayout *grid = gridOf(layout->itemAt(i)->layout(), widget, row, column))
            return grid;
    return nullptr;
}

QLabel *placeMark(const ControlRef &field) {
    // The mark goes beside the OK button described with this field. With no such button, no widget
    // for it, or a button outside any grid, there is no mark.
    int button = DescribedButton(field);
    QWidget *ok = button ? ControlWidget(field.pageHandle(), button) : nullptr;
    QWidget *page = ok ? ok->parentWidget() : nullptr;
    int row = 0, column = 0;
    QGridLayout *grid = page ? gridOf(page->layout(), ok, &row, &column) : nullptr;
    if (!grid)
        return nullptr;
    auto *label = new QLabel(page);
    label->setObjectName("ROW_MARK");
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance("✗✗"));
    // One column to the right of the button, in the same row.
    grid->addWidget(label, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The row's usual range in its field's tooltip: "Usual: 20–100 V (why)".
void tellUsualRange(const ControlRef &field, int table, int record) {
    QWidget *widget = ControlWidget(field.pageHandle(), field.control);
    const PlausibleRange *usual = nullptr;
    std::string range;
    // The whole catalogue is scanned; if several entries match, the last one's range is used.
    for (const RegisterInfo &info : ParameterCatalogue())
        if (info.table == table && info.record == record) {
            usual = PlausibleRangeOf(info.address);
            range = UsualRangeText(info);
        }
    // No tooltip is set unless the register has a plausible range.
    if (widget && usual)
        widget->setToolTip(QString::fromStdString("Usual: " + range + " (" + usual->why + ")"));
}

struct Look {
    const char *symbol;
    const char *colour;
};

} // namespace

RowMarks::RowMarks() {
    // Tables are numbered from 1. A record may have a field on its page, on the debug panel, or
    // both, and each field present gets its own mark.
    for (int table = 1; table <= PARAMETER_TABLE_COUNT; ++table) {
        const TableBinding &binding = ParameterTableBinding(table);
        for (const RecordBinding &b : binding.records)
            for (const ControlRef &field : {b.onPage, b.onDebug}) {
                if (!field)
                    continue;
                Mark mark;
                mark.table = table;
                mark.record = b.record;
                mark.field = field;
                mark.form = b.form;
                mark.label = placeMark(field);
                // Rows whose OK button sits in no grid get no mark but still get the range
                // tooltip.
                if (mark.label)
                    marks_.push_back(mark);
                tellUsualRange(field, table, b.record);
            }
    }
}

void RowMarks::show(Mark &mark, State state, const std::string &text) {
    // Indexed by State, so the entries must stay in the enum's order.
    static const Look looks[] = {
        {"", ""},         // None
        {"✎", "#5a5a5a"}, // Edited
        {"…", "#5a5a5a"}, // Waiting
        {"…", "#1f4f9f"}, // Sent
        {"✓", "#1b6e1b"}, // Written
        {"✗", "#c00000"}, // Refused
        {"?", "#b05a00"}, // NoAnswer
        {"✗", "#c00000"}, // NotSent
    };
    mark.state = state;
    mark.text = text;
    const Look &look = looks[static_cast<int>(state)];
    mark.label->setText(QString::fromUtf8(look.symbol));
    mark.label->setStyleSheet(QString("color: %1; font-weight: bold;").arg(look.colour));
    mark.label->setToolTip(QString::fromStdString(text));
    mark.label->setAccessibleName(QString::fromStdString(text.empty() ? "" : text));
}

void RowMarks::refused(int table, int record, const std::string &why) {
    for (Mark &mark : marks_)
        if (mark.table == table && mark.record == record) {
            // Every mark of the row, on the page and on the debug panel, shows the refusal.
            show(mark, State::NotSent, "Not sent: " + why);
            // The entry it refused is no new edit: only a change made after it is.
            mark.userEditsSeen = userEdits(mark);
        }
}

// How often the user has changed the field on screen.
unsigned long long RowMarks::userEdits(const Mark &mark) const {
    platform::ControlState state;
    return platform::GetControlState(mark.field.pageHandle(), mark.field.control, &state)
               ? state.userEdits
               : 0;
}

// The field shows something else than the record holds (as the page would draw it).
bool RowMarks::fieldDiffers(const Mark &mark) const {
    const DataItem &item = parameterTables[mark.table - 1].items[mark.record];
    double value = item.value;
    // Integer fields are compared with the truncated value. Other fields are compared with the
    // scaled value for Scaled fields, or the raw value otherwise, within a relative tolerance of
    // 1e-9 and never less than 1e-9 absolute. Example: an expected 1000 allows 1e-6.
    if (mark.form == Form::Integer) {
        int shown = 0;
        GetCtrlVal(mark.field.pageHandle(), mark.field.control, &shown);
        return shown != TruncatedInt(value);
    }
    double shown = 0;
    GetCtrlVal(mark.field.pageHandle(), mark.field.control, &shown);
    double expected = mark.form == Form::Scaled ? ScaledValue(item, value) : value;
    return std::fabs(shown - expected) > 1e-9 * std::max(1.0, std::fabs(expected));
}

void RowMarks::follow(const WriteEvent &event) {
    RegisterInfo info;
    if (!FindParameter(event.address, &info))
        return;
    State state = State::None;
    std::string text;
    switch (event.state) {
    case WriteState::Sent:
        state = State::Sent;
        text = "Sent, waiting for the answer";
        break;
    case WriteState::Written: {
        state = State::Written;
        // The word is read as a signed 16-bit value before display.
        double sent = static_cast<int16_t>(event.word);
        text = "Written: " + info.displayText(sent);
        // Both values are given only when they print differently, for example "12.34 sent as
        // 12.3".
        if (ShortNumber(info.display(event.entered)) != ShortNumber(info.display(sent)))
            text += " (" + ShortNumber(info.display(event.entered)) + " sent as " +
                    ShortNumber(info.display(sent)) + ")";
        break;
    }
    case WriteState::Refused:
        state = State::Refused;
        text = "Refused by the controller (" + event.why + ")";
        break;
    case WriteState::Spoiled:
        state = State::NoAnswer;
        text = "The answer was spoiled (" + event.why + "): not known to be written";
        break;
    case WriteState::NoAnswer:
        state = State::NoAnswer;
        text = "No answer" +
               (event.tries > 1 ? " after " + std::to_string(event.tries) + " tries" : "") +
               (event.why.empty() ? "" : ": " + event.why) + "; not known to be written";
        break;
    case WriteState::NotSent:
        state = State::NotSent;
        text = "Not sent: " + event.why;
        break;
    }
    // Addresses not in the catalogue were dropped above; the state reaches every mark of the
    // matching table and record.
    for (Mark &mark : marks_)
        if (mark.table == info.table && mark.record == info.record)
            show(mark, state, text);
    // What the controller holds, on screen again.
    if (state == State::Refused || state == State::NoAnswer || state == State::NotSent)
        parameterTables[info.table - 1].items[0].readFlag = 1;
}

void RowMarks::tick() {
    for (const WriteEvent &event : writes_.update())
        follow(event);
    for (Mark &mark : marks_) {
        const DataItem &item = parameterTables[mark.table - 1].items[mark.record];
        // While the record's write flag is 1, the row shows Waiting and the current edit count
        // becomes the baseline, so the entry being sent is not counted later as a new edit.
        if (item.writeFlag == 1) {
            if (mark.state != State::Waiting)
                show(mark, State::Waiting, "Waiting to be sent");
            mark.differing = 0;
            mark.userEditsSeen = userEdits(mark);
            continue;
        }
        // An edit shows once the field has differed from the record for two ticks in a
        // row (a reply being drawn makes them differ for a moment); it goes when they agree
        // again (the entry sent and read back, or replaced by the next read).
        // Only what the user changed is an edit: a field the program drew differently (its
        // start value before the first read) is none.
        unsigned long long edits = userEdits(mark);
        // While refreshFlag is nonzero, the field is not compared and counts as agreeing.
        bool differs = item.refreshFlag == 0 && fieldDiffers(mark);
        if (!differs)
            mark.userEditsSeen = edits;
        // Example: the user types into a field, so edits is 4 and seen is 3. The first tick makes
        // differing 1, and the second makes it 2 and shows Edited. If the program redraws the
        // field without a user edit, edits equals seen and nothing shows.
        differs = differs && edits > mark.userEditsSeen;
        mark.differing = differs ? mark.differing + 1 : 0;
        if (mark.differing >= 2 && mark.state != State::Edited)
            show(mark, State::Edited, "Edited, not sent: press OK to write it");
        else if (!differs && mark.state == State::Edited)
            show(mark, State::None, "");
    }
}

// The first matching mark gives the text; the page and debug marks of a row are always set
// together.
std::string RowMarks::markOf(int table, int record) const {
    for (const Mark &mark : marks_)
        if (mark.table == table && mark.record == record)
            return mark.text;
    return {};
}
