// A cell of a TOOLS window's table that the user reads and selects but does not edit, its
// whole text in its tooltip for when the column is too narrow.
#pragma once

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
