#pragma once
// The program icon (MAINICON): a 32 x 32, 16-colour icon drawn in resources/mainicon.txt and built
// into a one-image ICO file at build time. Its bytes are compiled in, so no Qt resource needs
// initialising in this static library.

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace glyph {

// The whole ICO file, as installed beside the program.
QByteArray mainIconFileBytes();

// The icon's 32 x 32 picture, ARGB32 (not premultiplied), decoded from mainIconFileBytes() by the
// icon readers: palette colours where the mask is clear, transparent black where it is set.
QImage mainIconImage();

// The picture as an icon for window and application icons.
QIcon mainIconIcon();

} // namespace glyph
