// "Help" on the main window's menu bar opens a menu: "Manual" (the README, shown in a
// window of its own) and "About qentool" (version, licence, the project's home).
#pragma once

class QAction;
class QWidget;

// Gives the menu bar's "Help" entry its menu (its text stays "Help").
void AddHelpMenu(QAction *help, QWidget *mainWindow);
