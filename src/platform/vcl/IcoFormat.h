#pragma once
// The bytes of a one-image, 16-colour ICO file from a QImage (the palette and the colour
// reduction are the extraction layer's, in core/IconWriter.h).

#include <QByteArray>
#include <QImage>

namespace glyph {

// An ICO file holding the image at 4 bits per pixel with its AND mask. A pixel with alpha below
// 128 is transparent: black (index 0) in the colour image and set in the mask; every other pixel
// takes the nearest palette colour of its unpremultiplied RGB. Widths and heights of 1 to 256.
// Raises EInvalidGraphic for a null image or one of another size.
QByteArray encodeIco16(const QImage& image);

} // namespace glyph
