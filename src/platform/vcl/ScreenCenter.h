#pragma once
// Position poScreenCenter: a window's outer frame (title bar and borders included) centred on its
// screen at its first showing, each coordinate at least the screen's edge. Before the first
// showing the window manager has not told us the frame: the window is placed with an estimate of
// the frame's extra size and, once it is on the screen with its real frame, moved once more so
// that the real frame is centred (unless the user has moved it in between).

#include <QSize>

class QWidget;

namespace glyph {

// Call before showing the window. frameExtra: the estimated width and height that the frame adds
// to the window (empty: none, as without a window manager).
void centreOnScreen(QWidget& window, QSize frameExtra = {});

} // namespace glyph
