#pragma once
// PNG decoding and encoding: the file's chunks walked and checked here, inflated and deflated by
// libdeflate (zlib for streams libdeflate cannot take whole); plain C++, no Qt, with bounded work.

#include "core/ArgbPixels.h"
#include "core/ByteSource.h"
#include "core/ImageFault.h"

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

// The PNG stored at `image` in `source` as 8-bit ARGB (not premultiplied), or nullopt when the
// bytes are not a usable PNG, are longer than kMaxPngBytes, cannot be read, or cost more than the
// source's work meter can still pay (the decode is charged before it starts, each row's
// un-filtering before the row).
// Every colour type and bit depth is read; 16-bit samples are rounded to the nearest 8-bit value,
// a tRNS chunk becomes alpha, and gamma or colour-space chunks leave the samples as stored. The
// decoder sees only IHDR, PLTE, tRNS, IDAT and IEND (see PngChunks.h): the other chunks are
// skipped unread. As lenient as libpng's defaults (and so Qt's reader): a CRC error in tRNS drops
// it; a CRC error in a critical chunk, data cut short or a missing IEND refuse the file. Rows are
// decoded one at a time into the image, so that decoding needs little more memory than the
// image itself. Why a PNG was not decoded goes into `error` when given (see PngError): OverBudget
// for any step the meter refused, ReadFailed for a read of the file that failed.
std::optional<ArgbPixels> readPng(const ByteSource& source, ByteRange image,
                                  PngError* error = nullptr);

// Whether the PNG stored at `image` would decode as far as can be told without inflating its
// image data: every check readPng makes before it inflates (the chunks' layout, IHDR, PLTE,
// tRNS, IEND, the limits) and the image data chunks' CRCs. None when it passes; the error
// otherwise, as readPng gives it. Charges the chunks walked and the bytes read, not a decode.
// What only inflating finds (data that does not inflate to the image, an unknown row filter) is
// left to readPng.
PngError checkPng(const ByteSource& source, ByteRange image);

// The same for a PNG held in memory, with no meter.
std::optional<ArgbPixels> decodePngPixels(std::span<const uint8_t> bytes,
                                          PngError* error = nullptr);

// The PNG file (8-bit RGBA, not interlaced) for `image`, or nullopt when it cannot be encoded.
std::optional<std::vector<uint8_t>> encodePngPixels(const ArgbPixels& image);

} // namespace glyph
