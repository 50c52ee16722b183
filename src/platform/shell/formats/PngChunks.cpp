/*
 * Walks a PNG's chunk headers from the signature to IEND and gathers the byte ranges that readPng
 * then streams to libspng as one continuous file. Each kept chunk goes in whole, with its length,
 * type and CRC, so checksums are left to the decoder. A structural fault, a failed read or a
 * refused charge ends the walk with nullopt, never a partial result.
 */
#include "platform/shell/formats/PngChunks.h"

#include "platform/shell/formats/ImageProbe.h"

#include <array>
#include <cstring>

namespace glyph {
namespace {

constexpr uint64_t kSignatureBytes = 8;
constexpr uint64_t kChunkOverhead = 12; // length, type and CRC

bool isLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool typeIs(const std::array<uint8_t, 4>& type, const char* name)
{
    return std::memcmp(type.data(), name, 4) == 0;
}

// A chunk the decoder needs: the critical ones and the transparency of palette and grey images.
bool isKept(const std::array<uint8_t, 4>& type)
{
    return typeIs(type, "IHDR") || typeIs(type, "PLTE") || typeIs(type, "IDAT")
           || typeIs(type, "IEND") || typeIs(type, "tRNS");
}

} // namespace

std::optional<PngChunks> findPngChunks(const ByteSource& source, ByteRange image)
{
    std::array<uint8_t, kSignatureBytes> signature{};
    if (image.length < kSignatureBytes || !source.read(image.offset, signature)
        || !hasPngSignature(signature))
        return std::nullopt;

    PngChunks chunks;
    // Extends the last range when the new piece starts where it ends: the signature {0, 8} and a
    // 25-byte IHDR at 8 become {0, 33}. A run of adjacent IDATs thus takes one range, however many
    // there are.
    const auto keep = [&chunks](uint64_t offset, uint64_t length) {
        if (!chunks.ranges.empty()
            && chunks.ranges.back().offset + chunks.ranges.back().length == offset)
            chunks.ranges.back().length += length;
        else
            chunks.ranges.push_back({offset, length});
        chunks.streamBytes += length;
        return chunks.ranges.size() <= PngChunks::kMostRanges;
    };
    keep(image.offset, kSignatureBytes);

    enum class Data { Before, Inside, After } data = Data::Before;
    const uint64_t end = image.offset + image.length;
    for (uint64_t at = image.offset + kSignatureBytes;;) {
        std::array<uint8_t, 8> head{};
        // `at` never passes `end`, so the subtraction cannot wrap.
        if (end - at < kChunkOverhead || !source.charge(Work::ChunkVisited, 1)
            || !source.read(at, head))
            return std::nullopt; // cut short before IEND, or too costly
        const uint64_t length =
            uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
        const std::array<uint8_t, 4> type{head[4], head[5], head[6], head[7]};
        // Compared by subtraction, since the test above left at least 12 bytes: with 92 remaining,
        // a length of 80 is the largest accepted.
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3])
            || length > end - at - kChunkOverhead)
            return std::nullopt;
        const bool first = at == image.offset + kSignatureBytes;
        // Refuses both another type in first place and an IHDR later on.
        if (first != typeIs(type, "IHDR"))
            return std::nullopt;
        const bool critical = type[0] & 0x20 ? false : true; // upper case: critical
        if (critical && !isKept(type))
            return std::nullopt; // a critical chunk no reader knows
        if (typeIs(type, "IDAT")) {
            if (data == Data::After)
                return std::nullopt; // image data resumed after another chunk
            data = Data::Inside;
            chunks.imageDataBytes += length;
        } else if (data == Data::Inside) {
            // Skipped chunks end the run too.
            data = Data::After;
        }
        if (isKept(type) && !keep(at, kChunkOverhead + length))
            return std::nullopt;
        if (typeIs(type, "IEND"))
            return chunks;
        // Advances at least 12 bytes, even for an empty chunk, so the walk ends.
        at += kChunkOverhead + length;
    }
}

} // namespace glyph
