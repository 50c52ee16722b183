/*
 * Repacks an image as opaque 0xAARRGGBB values, row by row from the top, and has the core writer
 * turn them into BMP bytes.
 */
#include "platform/vcl/BmpFormat.h"

#include "core/IconWriter.h"

#include <vector>

namespace glyph {

QByteArray encodeBmp24(const QImage& image)
{
    const QImage rgb = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(rgb.width()) * size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        // Each row is fetched by itself because QImage pads scan lines to four bytes: 5 pixels
        // fill 15 bytes of a 16-byte line.
        const uchar* src = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            pixels.push_back(0xFF000000u | uint32_t(src[3 * x]) << 16
                             | uint32_t(src[3 * x + 1]) << 8 | src[3 * x + 2]);
    }
    const std::vector<uint8_t> bytes = glyph::encodeBmp24(rgb.width(), rgb.height(), pixels);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace glyph
