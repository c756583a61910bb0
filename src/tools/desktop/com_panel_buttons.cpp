/*
 * Finds the box layout that holds the COM panel's Quit button, searching nested layouts, and
 * inserts each new button after Quit and after the buttons already marked ourComButton, so they
 * keep the order they were added in.
 */
#include "tools/desktop/com_panel_buttons.h"

#include "platform/qt_view.h"
#include "platform/userint.h"
#include "ui/panels.h"
#include "ui/sample5_uir.h"

#include <QBoxLayout>
#include <QPushButton>

namespace {

// The box layout, within layout, that holds widget, and where.
QBoxLayout *boxHolding(QLayout *layout, QWidget *widget, int *index) {
    if (!layout)
        return nullptr;
    if (auto *box = qobject_cast<QBoxLayout *>(layout); box && box->indexOf(widget) >= 0) {
        *index = box->indexOf(widget);
        return box;
    }
    // Goes depth first into nested layouts; an item that is a widget gives a null layout, which
    // the check at the top turns into nullptr.
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout *found = boxHolding(layout->itemAt(i)->layout(), widget, index))
            return found;
    return nullptr;
}

} // namespace

QPushButton *AddComPanelButton(QWidget *comPanel, const char *objectName, const QString &text,
                               const QString &toolTip) {
    QWidget *quit = ControlWidget(child, PanelCom::QUIT);
    if (!comPanel || !quit)
        return nullptr;
    int index = -1;
    QBoxLayout *box = boxHolding(quit->parentWidget()->layout(), quit, &index);
    if (!box)
        return nullptr;
    // After Quit and every button of ours already there.
    while (index + 1 < box->count()) {
        // Example: with Quit at 2 and ours at 3 and 4, index moves to 4 and the new button goes in
        // at 5; the first item without the property stops the walk.
        auto *next = qobject_cast<QPushButton *>(box->itemAt(index + 1)->widget());
        if (!next || next->property("ourComButton").isNull())
            break;
        ++index;
    }
    auto *button = new QPushButton(text, quit->parentWidget());
    button->setObjectName(objectName);
    button->setProperty("ourComButton", true);
    button->setToolTip(toolTip);
    // Kept from being the panel's default button, so pressing Enter does not trigger it.
    button->setAutoDefault(false);
    box->insertWidget(index + 1, button);
    return button;
}
