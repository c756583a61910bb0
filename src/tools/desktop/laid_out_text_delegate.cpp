/*
 * Paints plain one-line cell text from QStaticText that has been laid out once and cached by font
 * and text. Text too wide for its cell is elided once and cached by font, width and text. paint()
 * lets the style draw the item without text (background, selection, focus), then draws the cached
 * text itself in the palette's colour. Each cache is emptied whole when it reaches MOST_KEPT
 * entries.
 */
#include "tools/desktop/laid_out_text_delegate.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr qsizetype MOST_KEPT = 5000; // texts kept laid out; about two screens of rows
}

void LaidOutTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QString text = opt.text;
    // Cleared so the style draws everything but the text; the text is drawn below from the cache.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget); // background
    if (text.isEmpty())
        return;

    QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    room.adjust(margin, 0, -margin, 0);
    // Measured from the laid-out text: measuring the string would lay it out again. What
    // is cut short is kept too, for as long as the column keeps its width.
    if (laidOut(text, opt.font).size().width() > room.width()) {
        // NUL separators keep font, width and text from running together; a change of column width
        // gives a new key, so the old elided form is never reused.
        QString key = opt.font.key() + QChar(0) + QString::number(room.width()) + QChar(0) + text;
        auto it = elided_.find(key);
        if (it == elided_.end()) {
            if (elided_.size() >= MOST_KEPT)
                elided_.clear();
            it = elided_.insert(
                key, QFontMetrics(opt.font).elidedText(text, Qt::ElideRight, room.width()));
        }
        text = *it;
    }

    QPalette::ColorRole role =
        opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    const QStaticText &shown = laidOut(text, opt.font);
    // Centred vertically: in a room 20 px high, a text 14 px high starts 3 px below the top.
    QPointF at(room.left(), room.top() + (room.height() - shown.size().height()) / 2);
    painter->drawStaticText(at, shown);
    painter->restore();
}

// The reference points into cache_ and stays valid only until the next laidOut call, which may
// insert or clear; paint uses each result at once.
const QStaticText &LaidOutTextDelegate::laidOut(const QString &text, const QFont &font) const {
    QString key = font.key() + QChar(0) + text;
    auto it = cache_.find(key);
    if (it != cache_.end())
        return *it;
    if (cache_.size() >= MOST_KEPT)
        cache_.clear();
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    return *cache_.insert(key, laid);
}
