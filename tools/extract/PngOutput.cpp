/*
 * Converts a QImage to ARGB32 pixels for the PNG encoder and returns its bytes as a string, or
 * nullopt.
 */
#include "tools/extract/PngOutput.h"

#include "platform/shell/ArgbImage.h"
#include "platform/shell/formats/PngCodec.h"

std::optional<std::string> encodePng(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const auto bytes = glyph::encodePngPixels(glyph::fromQImage(image, QImage::Format_ARGB32));
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}
