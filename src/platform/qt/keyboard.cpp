#include "keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QShortcutEvent>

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

} // namespace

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
