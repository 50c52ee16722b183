/*
 * Reads a PNG's bytes, has decodePngPixels() decode them and copies the result into a QImage;
 * failure at any step gives nullopt.
 */
#include "platform/shell/PngDecoder.h"

#include "platform/shell/ArgbImage.h"

namespace glyph {

std::optional<QImage> decodePng(const ByteSource& source, ByteRange image)
{
    // Checked before reading, so an oversized range costs no read.
    if (image.length > kMaxPngBytes)
        return std::nullopt;
    const auto bytes = source.readBytes(image.offset, image.length);
    if (!bytes)
        return std::nullopt;
    const auto pixels = decodePngPixels(*bytes);
    if (!pixels)
        return std::nullopt;
    QImage decoded = toQImage(*pixels, QImage::Format_ARGB32);
    if (decoded.isNull())
        return std::nullopt;
    return decoded;
}

} // namespace glyph
