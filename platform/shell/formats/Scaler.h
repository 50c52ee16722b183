#pragma once
// The one scaler of the extraction layer, and the fit of an icon into a square. Plain C++, no Qt.
// Both work on premultiplied pixels (0xAARRGGBB with each colour already multiplied by alpha), so
// that transparent pixels lend no colour to their neighbours.

#include "platform/shell/formats/ArgbPixels.h"

namespace glyph {

// `premultiplied` scaled to width x height (each at least 1). Along an axis that shrinks, every
// target pixel is the area-weighted average of the source pixels it covers (exact for whole
// ratios: 64 -> 32 averages 2 x 2 blocks); along an axis that grows, bilinear interpolation
// between pixel centres.
ArgbPixels scalePremultiplied(const ArgbPixels& premultiplied, int width, int height);

// `premultiplied` fitted into a size x size square: the longer side becomes `size` (the shorter in
// proportion, rounded to nearest, at least 1), centred (odd spare pixels go right and below) on
// transparency. Empty input gives a fully transparent square.
ArgbPixels fitPremultipliedToSquare(const ArgbPixels& premultiplied, int size);

} // namespace glyph
