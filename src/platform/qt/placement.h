// Where a window opens: on the screen of the window it belongs to, beside it or over it,
// never past the screen's edges, and never larger than the screen (its content scrolls
// instead).
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace platform::qt {

// The frame (outer) rectangle for a window of frameSize on available, no larger than it
// and within it: beside parentFrame (right, left, below, above) where there is room, else
// over it where it hides least of it and of the others (the windows already open
// beside it), and none of its buttons if it can. An empty parentFrame centres the window
// on available.
QRect PlaceBeside(const QRect &available, const QRect &parentFrame, const QSize &frameSize,
                  const std::vector<QRect> &others = {}, const std::vector<QRect> &buttons = {});

// The window manager's frame around a window, once known; a typical one before.
QMargins FrameMargins(const QWidget *window);

// Shows window at its wanted size (no larger than the screen), beside parent if it has
// one (else where the window manager puts it), and keeps it within the screen.
void ShowPlaced(QWidget *window, QWidget *parent, const QSize &wanted);
// Moves and shrinks a shown window back within its screen if it stands past an edge.
void KeepOnScreen(QWidget *window);

} // namespace platform::qt
