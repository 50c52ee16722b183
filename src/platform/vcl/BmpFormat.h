#pragma once
// The bytes of an uncompressed 24-bit BMP file.

#include <QByteArray>
#include <QImage>

namespace glyph {

// Writes BITMAPFILEHEADER, BITMAPINFOHEADER and the pixel rows bottom-up, B,G,R per pixel, each
// row padded to a multiple of four bytes. A null image gives a 0 x 0 bitmap.
QByteArray encodeBmp24(const QImage& image);

} // namespace glyph
