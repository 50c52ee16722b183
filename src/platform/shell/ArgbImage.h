#pragma once
// The extraction core's plain pixels seen as a QImage (the same 0xAARRGGBB words), without a copy.

#include "core/ArgbPixels.h"

#include <QImage>

namespace glyph {

// Shared straight pixels as a Format_ARGB32 QImage over the same memory, no copy: the QImage keeps
// them alive and detaches before any write. Null for null or empty pixels.
QImage sharedQImage(SharedPixels pixels);

} // namespace glyph
