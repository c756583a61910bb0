/*
 * Small widgets and text helpers that the control adapters build on. Shown translates a label.
 * buttonText turns a stored button caption into Qt mnemonic text. LedWidget paints a lamp and
 * repaints only when its state changes. SwitchWidget is two exclusive tool buttons that report
 * only clicks through onUserChange. NumericBox is a spin box whose width depends on the font
 * rather than on its range.
 */
#include "widgets.h"

#include <QCoreApplication>

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace platform::qt {

// The control's name is passed as the disambiguation for translate(), so the same text can
// translate differently per control. Text with no translation comes back unchanged.
QString Shown(const std::string &text, const std::string &name) {
    return QCoreApplication::translate("qentool", text.c_str(), name.c_str());
}

// Literal ampersands are doubled first so Qt shows them as text. Then the first "__" becomes the
// mnemonic marker. Example: "Save__All & Quit" becomes "Save__All && Quit" and then "Save&All &&
// Quit", which underlines A.
QString buttonText(const std::string &stored) {
    QString text = qs(stored);
    text.replace("&", "&&");
    int pos = text.indexOf("__");
    if (pos >= 0)
        text.replace(pos, 2, "&");
    return text;
}

LedWidget::LedWidget(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The colours are compared after conversion, so a call that changes nothing costs no repaint.
void LedWidget::setState(bool lit, int onColor, int offColor) {
    QColor on = toQColor(onColor), off = toQColor(offColor);
    if (lit == lit_ && on == on_ && off == off_)
        return; // the live data sets every lamp on every pass; repaint only a change
    lit_ = lit;
    on_ = on;
    off_ = off;
    update();
}

void LedWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ellipse is inset 2 px so the outline pen is not clipped at the widget's edge. The
    // gradient's centre is offset up and left by a fifth of the size and is lighter there, which
    // gives a highlight.
    QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor fill = lit_ ? on_ : off_;
    QRadialGradient gradient(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
    gradient.setColorAt(0, fill.lighter(150));
    gradient.setColorAt(1, fill);
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(70, 70, 70), 1.2));
    painter.drawEllipse(r);
}

SwitchWidget::SwitchWidget(QWidget *parent, const std::string &offText, const std::string &onText)
    : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    off_ = makeButton(offText);
    on_ = makeButton(onText);
    layout->addWidget(off_);
    layout->addWidget(on_);
    // A new switch shows the off position until setValue says otherwise.
    off_->setChecked(true);
    // The position in force stands out; the other reads as the one to choose.
    setStyleSheet("QToolButton { padding: 2px 8px; }"
                  "QToolButton:checked { background: #2f6fd0; color: white; "
                  "border: 1px solid #24559f; border-radius: 2px; }");
    connect(off_, &QToolButton::clicked, this, [this] { choose(0); });
    connect(on_, &QToolButton::clicked, this, [this] { choose(1); });
}

// Any nonzero value counts as on. onUserChange is not called here, so the store can set the switch
// without it echoing back.
void SwitchWidget::setValue(int value) {
    on_->setChecked(value != 0);
    off_->setChecked(value == 0);
}

int SwitchWidget::value() const {
    return on_->isChecked() ? 1 : 0;
}

QToolButton *SwitchWidget::makeButton(const std::string &text) {
    auto *button = new QToolButton(this);
    button->setText(qs(text));
    button->setAccessibleName(qs(text));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The fixed minimum width keeps both positions clickable even with very short texts.
    button->setMinimumWidth(58);
    return button;
}

// This is reached only from a button click. The callback is optional and gets 0 for off and 1 for
// on.
void SwitchWidget::choose(int value) {
    setValue(value);
    if (onUserChange)
        onUserChange(value);
}

// The width is the width of "-000000.00" in the current font plus a fixed 36 px, whatever the
// box's range or decimals. The height comes from QDoubleSpinBox.
QSize NumericBox::sizeHint() const {
    QSize size = QDoubleSpinBox::sizeHint();
    size.setWidth(fontMetrics().horizontalAdvance("-000000.00") + 36);
    return size;
}

} // namespace platform::qt
