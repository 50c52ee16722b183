/*
 * Copies pixel words between ArgbPixels, whose rows lie back to back in one vector, and QImage,
 * one row at a time because each side locates its rows in its own way.
 */
#include "platform/shell/ArgbImage.h"

#include <cstring>

namespace glyph {

QImage toQImage(const ArgbPixels& pixels, QImage::Format format)
{
    QImage image(pixels.width, pixels.height, format);
    if (image.isNull())
        return image;
    // Plain rows start at y * width, QImage rows wherever scanLine() says; a 3-pixel row is 12
    // bytes.
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(image.scanLine(y), pixels.pixels.data() + size_t(y) * size_t(pixels.width),
                    size_t(pixels.width) * 4);
    return image;
}

ArgbPixels fromQImage(const QImage& image, QImage::Format format)
{
    const QImage converted = image.convertToFormat(format);
    ArgbPixels pixels;
    pixels.width = converted.width();
    pixels.height = converted.height();
    pixels.pixels.resize(size_t(pixels.width) * size_t(pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(pixels.pixels.data() + size_t(y) * size_t(pixels.width),
                    converted.constScanLine(y), size_t(pixels.width) * 4);
    return pixels;
}

} // namespace glyph
