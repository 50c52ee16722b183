#pragma once
// Writing icon and bitmap files, in plain C++: the one writer of ICO and BMP bytes for the export
// commands and the build-time icon tool, and the one 16-colour palette they share.

#include "core/Structures.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glyph {

// The standard 16-colour palette (0xFFRRGGBB): black, dark red, dark green, dark yellow, dark
// blue, dark magenta, dark cyan, light grey, dark grey, red, green, yellow, blue, magenta, cyan,
// white.
const std::array<uint32_t, 16>& defaultPalette16();

// The palette index nearest to the colour (alpha ignored): the smallest squared Euclidean
// distance in RGB; of equally near entries the lower index wins.
int nearestPaletteIndex(uint32_t argb);

// An image of palette indexes with its mask, rows top first.
struct Indexed16Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indexes; // 0 to 15, width x height
    std::vector<bool> masked;     // true: transparent (the AND mask bit set)
};

// What the directory entry says of the image's planes and depth: nothing (0 and 0, as the export
// writes it) or 1 plane of 4 bits.
enum class EntryDepth { Unstated, Stated };

// An ICO file of the one image at 4 bits per pixel with the default palette and its AND mask
// (masked pixels are written as index 0). Width and height 1 to 256.
std::vector<uint8_t> encodeIco16(const Indexed16Image& image, EntryDepth entryDepth);

// One image of an icon or cursor file as it goes in: its entry's fields and the length of its
// bytes.
struct StoredImage {
    IconEntryFields fields;
    uint64_t length = 0;
};

// The directory of an icon (type 1) or cursor (type 2) file of the images in order: each entry's
// fields as given but for its byte count, which is the image's length; the images' bytes follow
// the directory in the same order, each right after the one before (the caller writes them).
// nullopt when the images do not fit the format: more than 65,535 of them, or a file of 4 GiB or
// more (its offsets are 32-bit).
std::optional<std::vector<uint8_t>> encodeIconDirectory(uint16_t type,
                                                        std::span<const StoredImage> images);

// A BMP file (BITMAPFILEHEADER, BITMAPINFOHEADER) of 24 bits per pixel, rows bottom-up, of the
// RGB of `argb` (0xAARRGGBB, rows top first; alpha ignored).
std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint32_t>& argb);

} // namespace glyph
