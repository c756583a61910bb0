// A cell of a TOOLS window's table that the user reads and selects but does not edit, its
// whole text in its tooltip for when the column is too narrow; and such a table.
#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <string>

inline QTableWidgetItem *ReadOnlyCell(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

inline QTableWidgetItem *ReadOnlyCell(const std::string &text) {
    return ReadOnlyCell(QString::fromStdString(text));
}

inline QTableWidgetItem *ReadOnlyCell(const char *text) {
    return ReadOnlyCell(QString::fromUtf8(text));
}

// A table of whole rows, its columns named, no row numbers, no wrapping, the last column
// taking the width left.
inline QTableWidget *ReadOnlyTable(QWidget *parent, const char *name, const QStringList &columns) {
    auto *t = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(columns);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}
