#pragma once
// Copies between the extraction layer's plain pixels and QImage (the same 0xAARRGGBB words).

#include "platform/shell/formats/ArgbPixels.h"

#include <QImage>

namespace glyph {

// `pixels` as a QImage of `format` (Format_ARGB32 or Format_ARGB32_Premultiplied, whichever the
// pixels are); a null QImage when it cannot be allocated.
QImage toQImage(const ArgbPixels& pixels, QImage::Format format);

// `image` converted to `format` (one of the two above) and copied out.
ArgbPixels fromQImage(const QImage& image, QImage::Format format);

} // namespace glyph
