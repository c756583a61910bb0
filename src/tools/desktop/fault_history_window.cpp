/*
 * Shows a FaultHistory, held by reference, in two tables: the events newest first, and for each
 * fault ever set its count and whether it is active now. refresh rebuilds both tables from the
 * history and the filter each time it is called, whether by the checkbox or from outside. save
 * writes the history's own lines, with the same filter, to a chosen file.
 */
#include "tools/desktop/fault_history_window.h"

#include "tools/common/safe_files.h"
#include "tools/common/wall_clock.h"
#include "tools/common/words.h"
#include "tools/desktop/file_chooser.h"
#include "tools/desktop/table_cell.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

FaultHistoryWindow::FaultHistoryWindow(QWidget *parent, const FaultHistory &history)
    : ToolWindow(parent, "FAULT_HISTORY", "Fault history", Qt::Tool), history_(history) {
    auto *layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    activeOnly_ = new QCheckBox("Only the faults &active now", this);
    activeOnly_->setObjectName("FAULT_ACTIVE_ONLY");
    events_ = ReadOnlyTable(this, "FAULT_EVENTS", {"Time", "Change", "Fault"});
    counts_ = ReadOnlyTable(this, "FAULT_COUNTS", {"Fault", "Times set", "Now"});
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(events_);
    split->addWidget(counts_);
    // The events table gets three parts of the width to the counts table's two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *saveButton = new QPushButton("&Save as text…", this);
    saveButton->setObjectName("FAULT_SAVE");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(activeOnly_);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    addCloseButton(buttons);
    layout->addWidget(summary_);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    connect(activeOnly_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    sizeWithinScreen(QSize(760, 480));
}

void FaultHistoryWindow::refresh() {
    bool activeOnly = activeOnly_->isChecked();
    std::vector<FaultEvent> shown;
    for (const FaultEvent &e : history_.events())
        if (!activeOnly || history_.active(e.row))
            shown.push_back(e);
    events_->setRowCount(static_cast<int>(shown.size()));
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        // Row i takes shown[size-1-i]. With 5 events, row 0 shows shown[4] and row 4 shows
        // shown[0].
        const FaultEvent &e = shown[static_cast<size_t>(shown.size()) - 1 - i]; // newest first
        auto *state = ReadOnlyCell(e.set ? "set" : "cleared");
        state->setForeground(e.set ? QColor(0xc0, 0, 0) : QColor(0x1b, 0x6e, 0x1b));
        events_->setItem(i, 0, ReadOnlyCell(WallClockOf(e.timeMs).toString("HH:mm:ss.zzz")));
        events_->setItem(i, 1, state);
        events_->setItem(i, 2, ReadOnlyCell(QString::fromStdString(FaultHistory::NameOf(e.row))));
    }
    std::vector<int> rows;
    // Fault rows are numbered from 1 to FAULT_ROW_COUNT. Faults never set are left out even when
    // the filter is off.
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row)
        if (history_.timesSet(row) > 0 && (!activeOnly || history_.active(row)))
            rows.push_back(row);
    counts_->setRowCount(static_cast<int>(rows.size()));
    // The summary ignores the filter: seen and active count over every fault row, so they stay the
    // same when the box is ticked.
    int active = 0, seen = 0;
    for (int row = 1; row <= FAULT_ROW_COUNT; ++row) {
        seen += history_.timesSet(row) > 0;
        active += history_.active(row);
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        int row = rows[static_cast<size_t>(i)];
        counts_->setItem(i, 0, ReadOnlyCell(QString::fromStdString(FaultHistory::NameOf(row))));
        counts_->setItem(i, 1, ReadOnlyCell(QString::number(history_.timesSet(row))));
        counts_->setItem(i, 2, ReadOnlyCell(history_.active(row) ? "active" : ""));
    }
    events_->resizeColumnsToContents();
    counts_->resizeColumnsToContents();
    summary_->setText(QString::fromStdString(
        "Since qentool started: " + Plural(history_.events().size(), "change") + ", " +
        Plural(static_cast<size_t>(seen), "fault") + " seen, " + std::to_string(active) +
        " active now."));
}

void FaultHistoryWindow::save() {
    std::string path = ChooseFile(FilePurpose::FaultHistoryText, this);
    if (path.empty())
        return;
    std::string text, error;
    for (const std::string &line : history_.lines(activeOnly_->isChecked()))
        text += line + "\n";
    // A cancelled dialog has already returned above, so a message appears only when writing fails.
    if (!SaveFileAtomically(path, QByteArray::fromStdString(text), &error))
        QMessageBox::warning(this, "Fault history", QString::fromStdString("Not saved: " + error));
}
