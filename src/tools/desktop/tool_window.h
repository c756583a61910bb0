// A window of the TOOLS menu: a window of the main window that Esc closes, whose default
// button Enter presses, and that fits the screen it opens on (at any scale): never wider
// or taller than the screen's free area, its contents scrolling or eliding instead.
#pragma once

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QPushButton;

class ToolWindow : public QWidget {
  public:
    // kind: Qt::Tool (stays in front of the main window) or Qt::Window.
    ToolWindow(QWidget *parent, const char *name, const char *title, Qt::WindowType kind);

    // The button Enter presses (unless the focus is on another button, which Enter
    // presses instead).
    void setDefaultButton(QPushButton *button);
    // A "Close" button at the end of row that hides the window, and is its default button.
    QPushButton *addCloseButton(QBoxLayout *row);
    // Sized to what it shows (no larger than most, if given), within the screen it
    // stands on; moved in if that takes it past an edge.
    void fitToContents(QSize most = QSize());
    // Sized to wanted (at least what its contents need), within the screen all the same.
    void sizeWithinScreen(QSize wanted);

    // The free area of the screen the window is on (or its parent's).
    QRect screenRoom() const;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    QPointer<QPushButton> default_;
};
