/*
 * Keeps a label's shown text equal to its whole text, cut with a trailing "…" to fit the width the
 * layout gives it. setWholeText, setLook and setNeverCut first recompute the minimum width and the
 * size hint, then refit. resizeEvent refits whenever the layout changes the width, so the shown
 * text follows both the text and the room.
 */
#include "tools/desktop/elided_label.h"

#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget *parent, const char *name, int minimumWidth)
    : QLabel(parent), minimum_(minimumWidth) {
    setObjectName(name);
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setWholeText(const std::string &text) {
    QString q = QString::fromStdString(text);
    if (q == whole_)
        return;
    whole_ = q;
    setAccessibleName(q);
    applyMinimum();
    updateGeometry();
    fit();
}

// The width the layout may not go below: the whole text's for one never cut.
void ElidedLabel::applyMinimum() {
    // With neverCut set, the minimum is the larger of the given minimum and the whole text's hint.
    // For example, 60 and 140 give 140, so the layout cannot squeeze the label below its whole
    // text.
    int wanted = neverCut_ ? std::max(minimum_, sizeHint().width()) : minimum_;
    if (minimumWidth() != wanted)
        setMinimumWidth(wanted);
}

void ElidedLabel::setLook(const QColor &color, bool bold) {
    QString style = color.isValid() ? "color: " + color.name() + ";" : QString();
    if (style != styleSheet())
        setStyleSheet(style);
    if (font().bold() != bold) {
        QFont f = font();
        f.setBold(bold);
        setFont(f); // measured with the font it is drawn in
        applyMinimum();
        updateGeometry();
        fit();
    }
}

void ElidedLabel::setNeverCut(bool neverCut) {
    neverCut_ = neverCut;
    applyMinimum();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    QMargins m = contentsMargins();
    // SLACK is added in full here but only half of it is taken off in fit. A label given exactly
    // this width therefore keeps about 4 spare pixels, so measuring rounding does not cut it.
    return QSize(fontMetrics().horizontalAdvance(whole_) + 2 * margin() + m.left() + m.right() +
                     SLACK,
                 QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(minimumWidth(), QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::fit() {
    int room = contentsRect().width() - 2 * margin() - SLACK / 2;
    QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, room);
    if (shown != text())
        setText(shown);
    // The tooltip carries the whole text only when the shown text was cut; otherwise the tooltip
    // is cleared.
    setToolTip(shown == whole_ ? QString() : whole_);
}
