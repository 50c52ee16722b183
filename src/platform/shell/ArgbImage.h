#pragma once
// Copies between the extraction layer's plain pixels and QImage (the same 0xAARRGGBB words).

#include "core/ArgbPixels.h"

#include <QImage>

namespace glyph {

// `pixels` as a QImage of `format` (Format_ARGB32 or Format_ARGB32_Premultiplied, whichever the
// pixels are); a null QImage when it cannot be allocated.
QImage toQImage(const ArgbPixels& pixels, QImage::Format format);

// Shared straight pixels as a Format_ARGB32 QImage over the same memory, no copy: the QImage keeps
// them alive and detaches before any write. Null for null or empty pixels.
QImage sharedQImage(SharedPixels pixels);

// `image` converted to `format` (one of the two above) and copied out.
ArgbPixels fromQImage(const QImage& image, QImage::Format format);

} // namespace glyph
