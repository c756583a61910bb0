#include "placement.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform::qt {
namespace {

// Title bar and borders of a common window manager, for a window not yet shown.
const QMargins typicalFrame(4, 28, 4, 4);

QScreen *screenOf(const QWidget *window, const QWidget *parent) {
    if (parent && parent->isVisible() && parent->screen())
        return parent->screen();
    if (window->isVisible() && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

// Within available, moved as little as possible (and shrunk if it is larger).
QRect within(const QRect &available, QRect frame) {
    frame.setWidth(std::min(frame.width(), available.width()));
    frame.setHeight(std::min(frame.height(), available.height()));
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

} // namespace

QRect PlaceBeside(const QRect &available, const QRect &parentFrame, const QSize &frameSize,
                  const std::vector<QRect> &others, const std::vector<QRect> &buttons) {
    QSize size = frameSize.boundedTo(available.size());
    QPoint half(size.width() / 2, size.height() / 2);
    if (parentFrame.isEmpty())
        return within(available, QRect(available.center() - half, size));
    const QRect &p = parentFrame;
    // In order of preference; each is slid within the screen.
    const QRect candidates[] = {
        QRect(QPoint(p.right() + 1, p.top()), size),                        // right of it
        QRect(QPoint(p.left() - size.width(), p.top()), size),              // left of it
        QRect(QPoint(p.left(), p.bottom() + 1), size),                      // below it
        QRect(QPoint(p.left(), p.top() - size.height()), size),             // above it
        QRect(QPoint(available.right() - size.width() + 1, p.top()), size), // screen's right
        QRect(QPoint(available.left(), p.top()), size),                     // screen's left
        QRect(p.center() - half, size),                                     // over its middle
    };
    auto hidden = [](const QRect &a, const QRect &b) {
        QRect both = a.intersected(b);
        return both.isEmpty() ? 0LL : static_cast<long long>(both.width()) * both.height();
    };
    QRect best;
    long long bestCost = -1;
    for (const QRect &candidate : candidates) {
        QRect fitted = within(available, candidate);
        long long cost = hidden(fitted, p);
        for (const QRect &other : others)
            cost += 2 * hidden(fitted, other); // covering another panel is worse
        for (const QRect &button : buttons)
            if (fitted.intersects(button))
                cost += 4LL * available.width() * available.height(); // out of reach: worst
        if (bestCost < 0 || cost < bestCost) {
            best = fitted;
            bestCost = cost;
        }
    }
    return best;
}

QMargins FrameMargins(const QWidget *window) {
    if (!window->isVisible())
        return typicalFrame;
    QRect outer = window->frameGeometry(), inner = window->geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                   outer.right() - inner.right(), outer.bottom() - inner.bottom());
    return frame.isNull() ? typicalFrame : frame;
}

void ShowPlaced(QWidget *window, QWidget *parent, const QSize &wanted) {
    // The parent's other windows already open.
    std::vector<QRect> others;
    if (parent)
        for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (sibling != window && sibling->isWindow() && sibling->isVisible())
                others.push_back(sibling->frameGeometry());
    QScreen *screen = screenOf(window, parent);
    if (!screen) {
        window->show();
        return;
    }
    QMargins frame = FrameMargins(window);
    QRect parentFrame = parent && parent->isVisible() ? parent->frameGeometry() : QRect();
    QSize frameSize = wanted.grownBy(frame);
    QRect available = screen->availableGeometry();
    // The parent's menu stays in reach: the window it opens keeps below its menu bar.
    auto *menu =
        parent ? parent->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (menu && menu->isVisible()) {
        int below = menu->mapToGlobal(QPoint(0, menu->height())).y();
        if (available.bottom() - below > available.height() / 2)
            available.setTop(std::max(available.top(), below));
    }
    std::vector<QRect> buttons; // the parent's own buttons (QUIT) and menus stay in reach
    if (parent)
        for (QAbstractButton *button : parent->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->window() == parent)
                buttons.push_back(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    if (menu && menu->isVisible())
        buttons.push_back(QRect(menu->mapToGlobal(QPoint(0, 0)), menu->size()));
    QRect placed = PlaceBeside(available, parentFrame, frameSize, others, buttons);
    window->resize(placed.size().shrunkBy(frame));
    // A window of its own is placed by the window manager; one beside another, by us.
    if (parent)
        window->move(placed.topLeft()); // a window's position is its frame's
    window->show();
    // The window manager tells the real frame once it has put one round the window.
    QTimer::singleShot(250, window, [window] { KeepOnScreen(window); });
}

void KeepOnScreen(QWidget *window) {
    QScreen *screen = window->screen();
    if (!screen || !window->isVisible())
        return;
    QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    QRect fitted = within(available, frame);
    if (fitted == frame)
        return;
    QMargins margins = FrameMargins(window);
    window->resize(fitted.size().shrunkBy(margins));
    window->move(fitted.topLeft());
}

} // namespace platform::qt
