#pragma once
// PNG decoding and encoding through libspng: plain C++, no Qt, with bounded work.

#include "platform/shell/formats/ArgbPixels.h"
#include "platform/shell/formats/ByteSource.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glyph {

// PNG images larger than this (compressed) are not read: no icon comes near it, and a size field
// of the file must not decide an allocation alone.
constexpr uint64_t kMaxPngBytes = 64 * 1024 * 1024;

// Images with more pixels than this are refused before anything is inflated: 2^26 pixels are
// 256 MiB of ARGB, the same ceiling Qt's image reader puts on one allocation.
constexpr uint64_t kMaxPngPixels = uint64_t(1) << 26;

// The image as 8-bit ARGB (not premultiplied), or nullopt when the bytes are not a usable PNG.
// Every colour type and bit depth is read; 16-bit samples are rounded to the nearest 8-bit value,
// a tRNS chunk becomes alpha, and gamma or colour-space chunks leave the samples as stored.
// As lenient as libpng's defaults (and so Qt's reader): a CRC error in an ancillary chunk drops
// that chunk; a CRC error in a critical chunk, data cut short or a missing IEND refuse the file.
std::optional<ArgbPixels> decodePngPixels(std::span<const uint8_t> bytes);

// The PNG stored at `image` in `source`, decoded as above; nullopt also when it is longer than
// kMaxPngBytes or cannot be read.
std::optional<ArgbPixels> readPng(const ByteSource& source, ByteRange image);

// The PNG file (8-bit RGBA, not interlaced) for `image`, or nullopt when it cannot be encoded.
std::optional<std::vector<uint8_t>> encodePngPixels(const ArgbPixels& image);

} // namespace glyph
