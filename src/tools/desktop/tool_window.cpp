/*
 * Base for the TOOLS windows. It names and titles the window, keeps its keys in it and tracks one
 * default button for Enter. It sizes the window to its contents, or to a wanted size, never past
 * its screen's free area less the frame and a 16-pixel margin each way. screenRoom picks that
 * screen: the window's own, its parent's while hidden, then the primary one.
 */
#include "tools/desktop/tool_window.h"

#include "platform/placement.h"
#include "platform/qt_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

ToolWindow::ToolWindow(QWidget *parent, const char *name, const char *title, Qt::WindowType kind)
    : QWidget(parent, kind) {
    setObjectName(name);
    setWindowTitle(title);
    setAccessibleName(title);
    // Esc and the buttons' letters act here, not in the window this one belongs to.
    KeepKeysInWindow(this, true);
}

void ToolWindow::setDefaultButton(QPushButton *button) {
    // The previous default is cleared first, so only one button is drawn as default. QPointer
    // turns default_ to null if that button is deleted.
    if (default_)
        default_->setDefault(false);
    default_ = button;
    if (button)
        button->setDefault(true); // drawn as the default
}

QPushButton *ToolWindow::addCloseButton(QBoxLayout *row) {
    auto *close = new QPushButton("Close", this);
    row->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    setDefaultButton(close);
    return close;
}

QRect ToolWindow::screenRoom() const {
    QScreen *screen = this->screen();
    // A hidden window takes its parent's screen. With no screen at all, the area is 1024 by 768 at
    // the origin.
    if (parentWidget() && !isVisible())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {
// The room a window's frame (title bar, borders) leaves of the screen's free area.
QSize roomFor(const ToolWindow &window) {
    QSize frame = window.frameGeometry().size() - window.geometry().size();
    // Example: a 1920 by 1040 free area and a 2 by 32 frame leave 1902 by 992 for the window's
    // client area.
    return window.screenRoom().size() - frame - QSize(16, 16);
}
} // namespace

void ToolWindow::fitToContents(QSize most) {
    // minimumSizeHint wins over a smaller sizeHint, and most caps that wish. The screen's limit is
    // applied last, so it wins over both.
    QSize want = sizeHint().expandedTo(minimumSizeHint());
    if (most.isValid())
        want = want.boundedTo(most);
    resize(want.boundedTo(roomFor(*this)));
    // Only a shown window is moved back onto the screen.
    if (isVisible())
        platform::qt::KeepOnScreen(this);
}

void ToolWindow::sizeWithinScreen(QSize wanted) {
    resize(wanted.expandedTo(minimumSizeHint()).boundedTo(roomFor(*this)));
    if (isVisible())
        platform::qt::KeepOnScreen(this);
}

void ToolWindow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused, enabled button takes Enter first; then the default button, if it is enabled
        // and visible. Otherwise the key goes on to QWidget.
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        if (focused && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (default_ && default_->isEnabled() && default_->isVisible()) {
            default_->click();
            return;
        }
        break;
    }
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
