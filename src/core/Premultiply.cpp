/*
 * Applies the header's per-pixel alpha conversions to whole images: premultiplied fills a new
 * image, while unpremultiplied rewrites its by-value argument, so callers can move an image in.
 */
#include "core/Premultiply.h"

#include <algorithm>

namespace glyph {

ArgbPixels premultiplied(const ArgbPixels& straight)
{
    ArgbPixels out;
    out.width = straight.width;
    out.height = straight.height;
    out.pixels.resize(straight.pixels.size());
    std::transform(straight.pixels.begin(), straight.pixels.end(), out.pixels.begin(),
                   premultiplyPixel);
    return out;
}

ArgbPixels unpremultiplied(ArgbPixels premultiplied)
{
    for (uint32_t& pixel : premultiplied.pixels)
        pixel = unpremultiplyPixel(pixel);
    return premultiplied;
}

} // namespace glyph
