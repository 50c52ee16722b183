#pragma once
// The bytes of a one-image, 16-colour ICO file, and the colour reduction it uses.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <array>

// The standard 16-colour palette: black, dark red, dark green, dark yellow, dark blue,
// dark magenta, dark cyan, light grey, dark grey, red, green, yellow, blue, magenta, cyan, white.
const std::array<QRgb, 16>& DefaultPalette16();

// The palette index nearest to the colour (alpha ignored): the smallest squared Euclidean
// distance in RGB; of equally near entries the lower index wins. No dithering anywhere.
int NearestPaletteIndex(QRgb colour);

// An ICO file holding the image at 4 bits per pixel with its AND mask. A pixel with alpha below
// 128 is transparent: black (index 0) in the colour image and set in the mask; every other pixel
// takes the nearest palette colour of its unpremultiplied RGB. Widths and heights of 1 to 256.
// Raises EInvalidGraphic for a null image or one of another size.
QByteArray EncodeIco16(const QImage& image);
