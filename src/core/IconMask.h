#pragma once
// The one rule that turns alpha into an icon's 1-bit AND mask, for every place that makes a mask
// (icon handles, written icon files, image lists): a pixel whose alpha is below half is
// transparent.

#include <cstdint>

namespace glyph {

// `argb` is 0xAARRGGBB (QRgb).
constexpr bool maskedOut(uint32_t argb)
{
    return (argb >> 24) < 128;
}

} // namespace glyph
