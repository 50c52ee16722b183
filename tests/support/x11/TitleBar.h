#pragma once
// What the window manager draws above a window: its frame as the X server and the window manager
// report it, and the letters of the title in the title bar, read from a screenshot.

#include "tests/support/x11/XServer.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

#include <optional>

namespace title_bar {

// A managed top-level window: where its client area stands on the screen and what the frame adds
// on each side (_NET_FRAME_EXTENTS).
struct Frame {
    QRect client;
    QMargins extents;
    QRect outer() const { return client.marginsAdded(extents); }
};

// The frame of the window `id` once the window manager has framed and mapped it.
std::optional<Frame> frameOf(const XServer& x, const QString& id);

// The letters of the title of an active window: the widest run of title-bar columns that hold
// pixels of the active title's text colour (white in openbox's stock theme; its shadow is
// darker), as a mask of those pixels (white on black). A cut title ("Glyph…wser") gives another
// mask than the whole one. Null when the title bar holds no such pixels.
QImage activeTitleLetters(const QImage& screen, const Frame& frame);

} // namespace title_bar
