// The Qt view of the control store, which the program hands to the run-time
// (SetViewFactory(CreateQtView)), and what tests and screenshots need of it.
#pragma once

#include "platform/view_backend.h"

#include <QPixmap>
#include <string>

class QMenuBar;
class QWidget;

// Makes the view; nullptr when there is no display to open.
platform::ViewBackend *CreateQtView(int argc, char **argv);

// The images the platform draws for picture controls.
QPixmap DrawPicture(const std::string &name);

// The widget that shows a panel (or tab page), for tests and screenshots.
QWidget *PanelWidget(int panel);
// The widget that shows a control; nullptr if the view has none.
QWidget *ControlWidget(int panel, int control);
// A panel's menu bar (its entries are QActions in menu order); nullptr if it has none.
QMenuBar *MenuBarWidget(int panel);
// Closes the message popup on screen as its OK would, so the thread it holds goes on.
void DismissPopup();

// The keys pressed in a window of the program's own act in it, never in the window it
// belongs to: Alt and a letter press its own button of that letter, Esc is left to it.
void KeepKeysInWindow(QWidget *window, bool ownEscape);

// Shows a window of the program's own (a tool window), brought to the front: the first
// time beside the window it belongs to and within the screen, afterwards where it was.
void BringUpWindow(QWidget *window);
