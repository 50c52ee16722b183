#pragma once
// The chunks of a PNG that the decoder is given: IHDR, PLTE, tRNS, the image data (IDAT) and IEND,
// found by walking the chunk headers only. Every other chunk (text, colour profiles, anything
// ancillary) is skipped unread: its bytes are never fetched and never inflated, so that a few
// kilobytes of compressed text cannot cost an inflation of 64 MiB on every decode.

#include "platform/shell/formats/ByteSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glyph {

struct PngChunks {
    // The file's ranges that make the PNG the decoder reads, in order: its signature and IHDR,
    // then the kept chunks (adjacent ones merged into one range). At most kMostRanges: the
    // signature with IHDR, PLTE, tRNS, the image data and IEND, each apart from the others.
    std::vector<ByteRange> ranges;
    uint64_t imageDataBytes = 0; // the IDAT chunks' data, compressed
    uint64_t streamBytes = 0;    // the sum of the ranges' lengths

    static constexpr size_t kMostRanges = 5;
};

// The kept chunks of the PNG stored at `image`; nullopt when its chunk structure is not one a
// PNG reader would accept: no signature, IHDR not first, a chunk that runs past the image's
// bytes, a type that is not four letters, an unknown critical chunk, image data interrupted by
// another chunk, a second IHDR, PLTE or tRNS, or no IEND. Each chunk header visited is charged
// to the source's meter (and the walk fails when it refuses).
std::optional<PngChunks> findPngChunks(const ByteSource& source, ByteRange image);

} // namespace glyph
