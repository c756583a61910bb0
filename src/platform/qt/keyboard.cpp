#include "keyboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QShortcutEvent>
#include <QStyleFactory>

#include <algorithm>

namespace platform::qt {
namespace {

constexpr const char *ROW_BUTTON = "qenRowButton";

// The button of the row holding the focus, if the focus is in a form row.
QAbstractButton *focusedRowButton() {
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        QVariant row = w->property(ROW_BUTTON);
        if (row.isValid())
            return qobject_cast<QAbstractButton *>(row.value<QObject *>());
        if (w->isWindow())
            break;
    }
    return nullptr;
}

class ButtonKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *button = static_cast<QAbstractButton *>(watched);
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                button->isEnabled()) {
                button->animateClick();
                return true;
            }
        } else if (event->type() == QEvent::Shortcut) {
            // Ambiguous: every row's button has the letter. The focused row's is meant.
            auto *shortcut = static_cast<QShortcutEvent *>(event);
            QAbstractButton *row = focusedRowButton();
            if (shortcut->isAmbiguous() && row && row->isVisible() && row->isEnabled() &&
                QKeySequence::mnemonic(row->text()) == shortcut->key()) {
                row->setFocus(Qt::ShortcutFocusReason);
                row->animateClick();
                return true;
            }
        }
        return false;
    }
};

// A window's own keys stay its own. A tool window passes the shortcuts its window does not
// take on to the window it belongs to (Qt's rule for tool windows): so Esc, or Alt and a
// letter, pressed in it would act in the window behind as well, or be taken for ambiguous
// and only move the focus. Here the focused window's own button for the letter is pressed,
// and Esc is kept for the window's own use.
class WindowKeys : public QObject {
  public:
    WindowKeys(QWidget *window, bool ownEscape) : QObject(window), ownEscape_(ownEscape) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *window = static_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (!ownEscape_)
                return false;
            key->accept(); // the window's own key handling closes it
            return true;
        }
        if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
            return false;
        QAbstractButton *button = ownButton(window, QKeySequence(Qt::ALT | key->key()));
        if (!button)
            return false;
        key->accept();
        button->setFocus(Qt::ShortcutFocusReason);
        button->animateClick();
        return true;
    }

  private:
    // The one button of this window (not of a window of its own within it) whose letter
    // this is; with several (every row's "OK"), the focused row's; else none.
    static QAbstractButton *ownButton(QWidget *window, const QKeySequence &letter) {
        std::vector<QAbstractButton *> found;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->window() == window && b->isVisible() && b->isEnabled() &&
                QKeySequence::mnemonic(b->text()) == letter)
                found.push_back(b);
        if (found.size() == 1)
            return found.front();
        QAbstractButton *row = focusedRowButton();
        return std::find(found.begin(), found.end(), row) != found.end() ? row : nullptr;
    }

    bool ownEscape_;
};

} // namespace

namespace {

// Alt alone moves the keyboard into the menu bar, as on every desktop, whatever the style
// says.
class MenuBarStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

void GiveMnemonics(const std::vector<QAction *> &actions) {
    std::vector<QChar> taken;
    for (QAction *action : actions) {
        QString text = action->text();
        if (text.contains('&')) {
            taken.push_back(QKeySequence::mnemonic(text).toString().right(1).toUpper().at(0));
            continue;
        }
        for (int i = 0; i < text.size(); ++i) {
            QChar letter = text[i].toUpper();
            if (!letter.isLetter() || std::find(taken.begin(), taken.end(), letter) != taken.end())
                continue;
            taken.push_back(letter);
            action->setText(text.left(i) + "&" + text.mid(i));
            break;
        }
    }
}

void AddMenuBarKeys(QMenuBar *bar) {
    auto *style = new MenuBarStyle(bar->style()->name());
    style->setParent(bar);
    bar->setStyle(style);
    QList<QAction *> actions = bar->actions();
    GiveMnemonics(std::vector<QAction *>(actions.begin(), actions.end()));
    // F10: as Alt alone would.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != bar->window())
            target = bar->window();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    });
}

void KeepKeysInWindow(QWidget *window, bool ownEscape) {
    window->installEventFilter(new WindowKeys(window, ownEscape));
}

void AddButtonKeys(QAbstractButton *button) {
    button->installEventFilter(new ButtonKeys(button));
}

void PressOnEscape(QWidget *window, QAbstractButton *button) {
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->animateClick();
    });
}

void LinkFormRow(QWidget *&previous, const std::vector<QWidget *> &row) {
    QAbstractButton *rowButton = nullptr;
    for (QWidget *w : row)
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            rowButton = button;
    for (QWidget *w : row) {
        if (!w)
            continue;
        if (rowButton)
            w->setProperty(ROW_BUTTON, QVariant::fromValue<QObject *>(rowButton));
        // A control made of several (a switch's two sides) is walked through its parts.
        std::vector<QWidget *> stops;
        if (w->focusPolicy() & Qt::TabFocus)
            stops.push_back(w);
        else
            for (QWidget *part : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (part->focusPolicy() & Qt::TabFocus)
                    stops.push_back(part);
        for (QWidget *stop : stops) {
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

} // namespace platform::qt
