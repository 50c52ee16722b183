#pragma once
// The pixels of a PNG's un-filtered rows as 8-bit ARGB: every colour type and bit depth, the
// palette and the transparency chunk applied, 16-bit samples rounded to the nearest 8-bit value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace glyph {

// A PNG's image header, checked: each field one the format allows.
struct PngImageHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colourType = 0;
    bool interlaced = false;

    // The 13 bytes of an IHDR chunk's data; nullopt for a size of 0 or past 2^31 - 1, a bit depth
    // the colour type does not take, or a compression, filter or interlace method that is not 0
    // (1 for interlacing).
    static std::optional<PngImageHeader> read(std::span<const uint8_t> data);

    uint64_t channels() const;
    uint64_t bitsPerPixel() const { return channels() * bitDepth; }
    // The bytes one pixel takes, at least 1 (the step of the sub, average and Paeth filters).
    size_t filterStep() const { return size_t(bitsPerPixel() + 7) / 8; }
    // The bytes of a row `width` pixels wide, its filter byte left out.
    uint64_t rowBytes(uint64_t width) const { return (width * bitsPerPixel() + 7) / 8; }
};

// The palette and transparency that turn samples into colours.
struct PngColours {
    // Palette images: each entry as 0xAARRGGBB, its alpha from tRNS (255 past tRNS's entries);
    // the entries no PLTE holds are opaque black.
    std::array<uint32_t, 256> palette{};
    size_t paletteEntries = 0;
    // Grey and RGB images: the one sample value (or RGB triple) that is transparent.
    bool keyed = false;
    uint16_t keyGrey = 0, keyRed = 0, keyGreen = 0, keyBlue = 0;
};

// Turns `count` pixels of an un-filtered row into ARGB, writing pixel i at out[i * step].
void convertPngRow(const PngImageHeader& header, const PngColours& colours, const uint8_t* row,
                   size_t count, uint32_t* out, size_t step);

} // namespace glyph
