// Draws a table's one-line cells from text laid out once. A view that scrolls several
// times a second (the traffic monitor) otherwise lays out the text of every visible cell
// again on each repaint, which is most of what it costs.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class LaidOutTextDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

  private:
    const QStaticText &laidOut(const QString &text, const QFont &font) const;

    mutable QHash<QString, QStaticText> cache_;
    mutable QHash<QString, QString> elided_; // by font, the room's width and the whole text
};
