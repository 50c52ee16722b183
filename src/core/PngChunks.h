#pragma once
// The chunks of a PNG that the decoder reads: IHDR, PLTE, tRNS, the image data (IDAT) and IEND,
// found by walking the chunk headers only. Every other chunk (text, colour profiles, anything
// ancillary) is skipped unread: its bytes are never fetched and never inflated, so that a few
// kilobytes of compressed text cannot cost an inflation of 64 MiB on every decode.

#include "core/ByteSource.h"
#include "core/ImageFault.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace glyph {

using PngChunkType = std::array<uint8_t, 4>;

// One kept chunk: its type and where its data lies (its CRC follows the data). The image data is
// one entry for the whole run of IDAT chunks, its range covering their headers and CRCs too.
struct PngChunk {
    PngChunkType type{};
    ByteRange data;
    bool is(const char* name) const;
};

struct PngChunks {
    // In file order: IHDR first, IEND last. At most kMostChunks.
    std::vector<PngChunk> chunks;
    uint64_t imageDataBytes = 0; // the IDAT chunks' data, compressed

    static constexpr size_t kMostChunks = 8;
};

// The kept chunks of the PNG stored at `image`; nullopt when its chunk structure is not one a
// PNG reader would accept: no signature, IHDR not first, a chunk that runs past the image's
// bytes, a type that is not four letters, an unknown critical chunk, image data interrupted by
// another chunk, more kept chunks than a PNG has (a repeated PLTE or tRNS), or no IEND. Each
// chunk header visited is charged to the source's meter (and the walk fails when it refuses).
// Why not goes into `error` when given: Signature, Chunks, CutShort (a chunk past the image's
// bytes, no IEND before they end) or, for a read that failed or was refused, ReadFailed (the
// caller tells a refusal from the meter's count).
std::optional<PngChunks> findPngChunks(const ByteSource& source, ByteRange image,
                                       PngError* error = nullptr);

// Calls `visit(data)` with the data range of each IDAT chunk of the run, in order; false when a
// chunk cannot be read or does not lie in the run (the run was walked once already).
template <class Visit>
bool forEachImageDataChunk(const ByteSource& source, ByteRange run, Visit&& visit)
{
    for (uint64_t at = run.offset; at < run.offset + run.length;) {
        std::array<uint8_t, 8> head{};
        if (!source.read(at, head))
            return false;
        const uint64_t length =
            uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
        if (length + 12 > run.offset + run.length - at || !visit(ByteRange{at + 8, length}))
            return false;
        at += 12 + length;
    }
    return true;
}

} // namespace glyph
