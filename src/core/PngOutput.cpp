/*
 * Charges the meter for the image's pixels before encoding them as PNG, so an image that the meter
 * refuses costs no encoding work.
 */
#include "core/PngOutput.h"

#include "core/PngCodec.h"

namespace glyph {

std::optional<std::string> encodePng(const glyph::ArgbPixels& image, WorkMeter* meter)
{
    if (image.width < 1 || image.height < 1)
        return std::nullopt;
    if (meter && !meter->charge(Work::PixelEncoded, image.pixels.size()))
        return std::nullopt;
    const auto bytes = glyph::encodePngPixels(image);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace glyph
