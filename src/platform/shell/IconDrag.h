#pragma once
// An icon of a file dragged out of a window to a file manager, a desktop or another program: a PNG
// file of its largest image (the one "save as PNG" writes), offered as image viewers offer a
// picture: as a file (a local URL, which file managers and desktops copy) and as image data
// (image/png, which image editors and documents take), for copying only, never moving.

#include "platform/shell/StoredIcon.h"

#include <QPixmap>

class QObject;

namespace glyph {

// Makes the PNG file (named by offeredName, in a private folder of the program that is removed
// when it ends) and runs the drag from `source`, showing `picture` under the pointer; returns
// when the drag has ended, dropped or not. Raises, before the drag starts, when the icon cannot
// be read (see StoredIcon) or its file cannot be written.
void dragIconOut(QObject* source, const IconLocation& icon, const QPixmap& picture);

} // namespace glyph
