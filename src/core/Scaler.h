#pragma once
// The one scaler of the extraction layer, and the fit of an icon into a square. Plain C++, no Qt.
// Both work on premultiplied pixels (0xAARRGGBB with each colour already multiplied by alpha), so
// that transparent pixels lend no colour to their neighbours.

#include "core/ArgbPixels.h"

namespace glyph {

// `premultiplied` scaled to width x height (each at least 1). Along an axis that shrinks, every
// target pixel is the area-weighted average of the source pixels it covers (exact for whole
// ratios: 64 -> 32 averages 2 x 2 blocks); along an axis that grows, bilinear interpolation
// between pixel centres.
ArgbPixels scalePremultiplied(const ArgbPixels& premultiplied, int width, int height);

// Where a width x height image goes when fitted into a size x size square: the longer side becomes
// `size`, the shorter in proportion (rounded to nearest, at least 1), centred with an odd spare
// pixel right or below.
struct FitPlacement {
    int left = 0, top = 0, width = 0, height = 0;
};
FitPlacement fitPlacement(int width, int height, int size);

// `premultiplied` scaled to its fitPlacement in a size x size square of transparency. Empty input
// gives a fully transparent square.
ArgbPixels fitPremultipliedToSquare(const ArgbPixels& premultiplied, int size);

// A straight (not premultiplied) image fitted into a size x size square the same way, straight
// again: what the icon views, the command-line tool and the thumbnailer show. An image of exactly
// that size is returned as it is; an empty one gives a fully transparent square.
ArgbPixels fitToSquare(const ArgbPixels& straight, int size);

} // namespace glyph
