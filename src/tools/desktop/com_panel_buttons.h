// Our own buttons on "COM CONFIGURE", in a row after its Quit button, in the order added.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A new button after Quit and the ones added before it; nullptr if the panel has no Quit
// in a box layout.
QPushButton *AddComPanelButton(QWidget *comPanel, const char *objectName, const QString &text,
                               const QString &toolTip);
