/*
 * Lists the saved snapshots, each with how many registers differ from the controller, and passes
 * the selected one's path to the compare or restore callback. refresh checks that the controller
 * answers, then starts a fresh read and a 100 ms timer. step polls that read, and when it ends it
 * relists the snapshots with their counts, or with the failure as a note. Every cell carries its
 * snapshot's path in UserRole, which is how a selection is turned back into a path.
 */
#include "tools/desktop/snapshot_window.h"

#include "tools/common/words.h"
#include "tools/workshop/snapshots.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes in table order; Columns is their count.
enum Column { Saved, Port, Registers, Differ, Columns };

QTableWidgetItem *cell(const std::string &text, const std::string &path) {
    auto *item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Every cell of a row holds the path, so any selected cell identifies its snapshot.
    item->setData(Qt::UserRole, QString::fromStdString(path));
    item->setToolTip(QString::fromStdString(path));
    return item;
}

} // namespace

SnapshotWindow::SnapshotWindow(QWidget *parent, std::function<void(const std::string &)> compare,
                               std::function<void(const std::string &)> restore)
    : ToolWindow(parent, "SNAPSHOT_WINDOW", "Snapshots", Qt::Tool), compare_(std::move(compare)),
      restore_(std::move(restore)) {
    auto *layout = new QVBoxLayout(this);
    folder_ = new QLabel(this);
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trouble_ = new QLabel(this);
    trouble_->setStyleSheet("color: #c00000;");
    trouble_->setWordWrap(true);
    trouble_->hide();
    table_ = new QTableWidget(0, Columns, this);
    table_->setObjectName("SNAPSHOT_TABLE");
    table_->setHorizontalHeaderLabels({"Saved", "Port", "Registers", "Differ now"});
    table_->horizontalHeaderItem(Differ)->setToolTip(
        "How many registers differ from what the controller holds now (read afresh)");
    table_->verticalHeader()->hide();
    // Only one whole row can be chosen, so chosen() reads the path from the first selected item.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(Port, QHeaderView::Stretch);
    table_->setWordWrap(false);
    compareButton_ = new QPushButton("&Compare with the controller", this);
    compareButton_->setObjectName("SNAPSHOT_COMPARE");
    restoreButton_ = new QPushButton("&Restore…", this);
    restoreButton_->setObjectName("SNAPSHOT_RESTORE");
    auto *close = new QPushButton("Close", this);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(compareButton_);
    buttons->addWidget(restoreButton_);
    buttons->addWidget(close);
    layout->addWidget(folder_);
    layout->addWidget(trouble_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    setDefaultButton(compareButton_);
    connect(compareButton_, &QPushButton::clicked, this, [this] {
        // With nothing selected the buttons do nothing, as well as being disabled.
        if (!chosen().empty())
            compare_(chosen());
    });
    connect(restoreButton_, &QPushButton::clicked, this, [this] {
        if (!chosen().empty())
            restore_(chosen());
    });
    // step stops the timer once poll reports that the read has finished.
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        compareButton_->setEnabled(!chosen().empty());
        restoreButton_->setEnabled(!chosen().empty());
    });
}

void SnapshotWindow::setTrouble(const std::string &text) {
    trouble_->setText(QString::fromStdString("The last snapshot could not be saved: " + text));
    // An empty text hides the line.
    trouble_->setVisible(!text.empty());
}

std::string SnapshotWindow::chosen() const {
    QList<QTableWidgetItem *> items = table_->selectedItems();
    return items.isEmpty() ? std::string()
                           : items.front()->data(Qt::UserRole).toString().toStdString();
}

void SnapshotWindow::refresh() {
    std::string why;
    // With no answer from the controller no read starts; the list still shows, with the reason as
    // its differ note.
    if (!ControllerAnswers(&why)) {
        timer_.stop();
        return list("not known: the controller does not answer (" + LowerFirst(why) + ")");
    }
    // Counted against what the controller holds now, not what was last read.
    read_.start();
    timer_.start();
    list("reading the controller …");
}

void SnapshotWindow::step() {
    if (!read_.poll())
        return;
    timer_.stop();
    // On success the note is empty, so the list shows the counts.
    list(read_.ok() ? "" : "not known: " + read_.failure());
}

// The snapshots, each with how many registers differ from the tables, or differNote while
// that is not known.
void SnapshotWindow::list(const std::string &differNote) {
    // The selection is remembered by path, so it survives the rows being rebuilt.
    std::string selected = chosen();
    std::vector<SnapshotInfo> list = ListSnapshots();
    folder_->setText(QString::fromStdString(std::to_string(list.size()) + " snapshots in " +
                                            SnapshotFolder() + " (the newest " +
                                            std::to_string(SNAPSHOTS_KEPT) + " are kept)"));
    table_->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const SnapshotInfo &s = list[static_cast<size_t>(row)];
        table_->setItem(row, Saved, cell(s.saved.empty() ? "(unreadable)" : s.saved, s.path));
        table_->setItem(row, Port, cell(s.port, s.path));
        table_->setItem(row, Registers, cell(std::to_string(s.registers), s.path));
        // While a note is set, every differ cell shows an ellipsis with the note as its tooltip; a
        // negative count shows as a dash.
        std::string differ = !differNote.empty() ? "…"
                             : s.differ < 0      ? "-"
                                                 : std::to_string(s.differ);
        table_->setItem(row, Differ, cell(differ, s.path));
        table_->item(row, Differ)->setToolTip(QString::fromStdString(differNote));
        if (s.path == selected)
            table_->selectRow(row);
    }
    table_->resizeColumnsToContents();
    fitToContents(QSize(760, 480));
    // When no row is still selected, for instance because the chosen snapshot is gone, the first
    // row is selected.
    if (!list.empty() && chosen().empty())
        table_->selectRow(0);
    compareButton_->setEnabled(!chosen().empty());
    restoreButton_->setEnabled(!chosen().empty());
}
