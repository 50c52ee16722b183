#include "platform/shell/PngDecoder.h"

namespace glyph {

std::optional<QImage> decodePng(const ByteSource& source, ByteRange image)
{
    if (image.length > kMaxPngBytes || image.length > uint64_t(INT_MAX))
        return std::nullopt;
    const auto bytes = source.readBytes(image.offset, image.length);
    if (!bytes)
        return std::nullopt;
    QImage decoded;
    if (!decoded.loadFromData(bytes->data(), int(bytes->size()), "PNG") || decoded.isNull())
        return std::nullopt;
    return decoded.convertToFormat(QImage::Format_ARGB32);
}

} // namespace glyph
