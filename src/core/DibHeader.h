#pragma once
// The layout of an icon's device-independent bitmap: BITMAPINFOHEADER (or a later, longer
// version), optional bit-field masks, colour table, colour rows and AND-mask rows.

#include "core/ByteReader.h"

#include <array>
#include <optional>

namespace glyph {

// Images larger than this on either side are refused (no icon is that large; it also bounds the
// memory a decoded image takes).
constexpr int kMaxImageSide = 4096;

// The bytes one stored row of a bitmap takes: `width` pixels of `bpp` bits, padded to a whole
// number of 32-bit words.
constexpr uint64_t dibRowBytes(uint64_t width, uint64_t bpp)
{
    return (width * bpp + 31) / 32 * 4;
}

// Bytes from the start of an image that hold everything parseDibHeader reads.
constexpr uint64_t kDibHeaderBytes = 56;

struct DibLayout {
    int width = 0;
    int height = 0;       // of the image: half the stored height, which counts colour and mask
    int bpp = 0;          // 1, 4, 8, 16, 24 or 32
    bool topDown = false; // a negative stored height
    // Channel masks (red, green, blue, alpha) for 16 and 32 bits per pixel.
    std::array<uint32_t, 4> channelMasks{};
    uint64_t paletteOffset = 0;
    uint64_t paletteEntries = 0;
    uint64_t colourOffset = 0;
    uint64_t colourStride = 0;
    uint64_t maskOffset = 0;
    uint64_t maskStride = 0;

    uint64_t colourEnd() const { return colourOffset + colourStride * uint64_t(height); }
    uint64_t maskEnd() const { return maskOffset + maskStride * uint64_t(height); }
};

// The layout described by an image's first bytes (up to kDibHeaderBytes), or nullopt for a header
// this program does not decode: compressed bitmaps, other depths, empty or oversized images.
std::optional<DibLayout> parseDibHeader(const ByteReader& head);

} // namespace glyph
