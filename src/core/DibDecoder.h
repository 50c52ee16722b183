#pragma once
// Decodes an icon's DIB (colour rows and AND mask) to ARGB pixels.
//
// Depths 1, 4, 8 (colour table), 16 (5-5-5 or bit fields), 24 and 32 (BGRA or bit fields).
// Transparency: where the image has an alpha channel with any non-zero value, that alpha; else
// the AND mask (a set bit is transparent). A missing AND mask (cut off at the end) leaves the
// image opaque. A colour index beyond the colour table gives opaque black.

#include "core/ArgbPixels.h"
#include "core/ByteSource.h"
#include "core/DibHeader.h"

#include <optional>
#include <span>

namespace glyph {

// `image` holds the whole image (header first). nullopt when its header is not one we decode or
// its colour rows are cut short.
std::optional<ArgbPixels> decodeDib(std::span<const uint8_t> image);

// The layout of the image at `image` when it decodes: its header is one we decode and the file
// holds its colour rows. Reads only the header.
std::optional<DibLayout> readDibLayout(const ByteSource& source, ByteRange image);

// The layout of the image at `image` and the bytes it needs (never more than that layout asks
// for), or nullopt when its header is not one we decode or its colour rows are cut short.
struct DibBytes {
    std::vector<uint8_t> bytes;
    DibLayout layout;
};
std::optional<DibBytes> readDib(const ByteSource& source, ByteRange image);

// The image at `image` decoded (readDib, then decodeDib's work), or nullopt as for readDib.
std::optional<ArgbPixels> readDibPixels(const ByteSource& source, ByteRange image);

} // namespace glyph
