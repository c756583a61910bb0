// The panels' keyboard conventions: Enter or Return presses a focused button; Esc presses
// a panel's cancel button; Tab walks a form row by row, each row's value then its button;
// and a shortcut letter that every row's button shares ("OK") presses the button of the
// row that has the focus.
#pragma once

#include <vector>

class QAbstractButton;
class QAction;
class QMenuBar;
class QWidget;

namespace platform::qt {

// Enter and Return press button; its shortcut letter, when other buttons share it, presses
// the focused row's button instead of only moving the focus.
void AddButtonKeys(QAbstractButton *button);
// The keys pressed in window act in it, not in the window it belongs to: Alt and a letter
// presses its own button of that letter; ownEscape keeps Esc for the window's own handling.
void KeepKeysInWindow(QWidget *window, bool ownEscape);
// Esc anywhere in window presses button.
void PressOnEscape(QWidget *window, QAbstractButton *button);
// One form row, in order: its value control and the widgets beside it. Tab goes from the
// previous row's last widget to this row's first, then along the row; the row's button
// is the one its shortcut letter presses while the focus is in the row.
void LinkFormRow(QWidget *&previous, const std::vector<QWidget *> &row);
// A menu bar the keyboard reaches: Alt alone or F10 highlights its first entry (arrows
// then move, Enter chooses), and each entry's first free letter is its Alt shortcut. The
// entries' texts stay as they are.
void AddMenuBarKeys(QMenuBar *bar);
// The same letters for the entries of one menu (the first letter no other entry has).
void GiveMnemonics(const std::vector<QAction *> &actions);

} // namespace platform::qt
