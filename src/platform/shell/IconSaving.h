#pragma once
// Saving an icon of a file as the file holds it, with the program's safe writes (a failure leaves
// an existing file as it was and no partial file behind): its largest image as a PNG file, or its
// group as the original icon file. The main window's commands save through these, and so can any
// window that shows icons of files. Failures raise the component layer's exceptions: the target
// cannot be created (EFCreateError, first), the icon cannot be read or has nothing to save (see
// StoredIcon), the write fails (EWriteError).

#include "platform/shell/StoredIcon.h"

#include <QString>

namespace glyph {

// Writes the PNG file of the icon's largest image that decodes to `target`: the file
// glyphbrowser-extract --png-all writes for that image.
void saveLargestImageAsPng(const IconLocation& icon, const QString& target);

// Writes the icon's group as stored to `target`: the file glyphbrowser-extract --ico writes for
// the icon.
void saveOriginalIcon(const IconLocation& icon, const QString& target);

// Writes `pixels` (one image of an icon, at its own size) as a PNG file to `target`.
void savePixelsAsPng(const ArgbPixels& pixels, const QString& target);

} // namespace glyph
