#pragma once
// Conversions between straight and premultiplied alpha (0xAARRGGBB words): images are decoded and
// shown straight, and scaled premultiplied so that transparent pixels lend no colour.

#include "core/ArgbPixels.h"

#include <cstdint>

namespace glyph {

// Each colour times alpha / 255, rounded as Qt rounds it (so that the same pixels come out of
// either), alpha kept.
inline uint32_t premultiplyPixel(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    // The two commonest cases, which the arithmetic below gives too.
    if (alpha == 255)
        return pixel;
    if (alpha == 0)
        return 0;
    uint32_t redBlue = (pixel & 0xFF00FF) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    uint32_t green = ((pixel >> 8) & 0xFF) * alpha;
    green = (green + ((green >> 8) & 0xFF) + 0x80) & 0xFF00;
    return alpha << 24 | redBlue | green;
}

// Each colour times 255 / alpha, rounded to nearest and at most 255; fully transparent pixels
// become 0.
inline uint32_t unpremultiplyPixel(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255)
        return pixel;
    if (alpha == 0)
        return 0;
    const auto channel = [&](int shift) {
        const uint32_t value = ((pixel >> shift) & 0xFF) * 255 + alpha / 2;
        const uint32_t straight = value / alpha;
        return (straight > 255 ? 255u : straight) << shift;
    };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

ArgbPixels premultiplied(const ArgbPixels& straight);
ArgbPixels unpremultiplied(ArgbPixels premultiplied);

} // namespace glyph
