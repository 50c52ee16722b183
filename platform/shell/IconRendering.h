#pragma once
// Turning a decoded icon image into the square image that is shown.

#include <QImage>

namespace glyph {

// A fully transparent size x size image (what an icon that cannot be decoded shows).
QImage blankIcon(int size);

// The image fitted into a size x size square: scaled smoothly (in premultiplied form, so that
// transparent pixels do not bleed their colour) with its aspect kept, centred on transparency.
// An image of exactly that size is returned as it is. Result: Format_ARGB32. Passing the image as
// Format_ARGB32_Premultiplied saves a conversion.
QImage fitToSquare(const QImage& image, int size);

} // namespace glyph
