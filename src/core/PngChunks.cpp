/*
 * Walks a PNG's chunk headers in one forward pass and records where the needed chunks lie; chunk
 * data is not read and CRCs are not compared here, which is left to the code that later reads the
 * ranges. Two values carry the walk: the offset of the current chunk and whether the image data is
 * still to come, under way or over. The first broken rule ends it with an error, and IEND is the
 * one way to succeed.
 */
#include "core/PngChunks.h"

#include "core/ImageProbe.h"

#include <cstring>

namespace glyph {
namespace {

constexpr uint64_t kSignatureBytes = 8;
constexpr uint64_t kChunkOverhead = 12; // length, type and CRC

bool isLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool typeIs(const PngChunkType& type, const char* name)
{
    return std::memcmp(type.data(), name, 4) == 0;
}

// A chunk the decoder needs: the critical ones and the transparency of palette and grey images.
bool isKept(const PngChunkType& type)
{
    return typeIs(type, "IHDR") || typeIs(type, "PLTE") || typeIs(type, "IDAT")
           || typeIs(type, "IEND") || typeIs(type, "tRNS");
}

} // namespace

bool PngChunk::is(const char* name) const
{
    return typeIs(type, name);
}

std::optional<PngChunks> findPngChunks(const ByteSource& source, ByteRange image, PngError* error)
{
    const auto fail = [error](PngError why) -> std::optional<PngChunks> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::array<uint8_t, kSignatureBytes> signature{};
    if (image.length < kSignatureBytes)
        return fail(PngError::CutShort);
    if (!source.read(image.offset, signature))
        return fail(PngError::ReadFailed);
    if (!hasPngSignature(signature))
        return fail(PngError::Signature);

    PngChunks found;
    enum class Data { Before, Inside, After } data = Data::Before;
    const uint64_t end = image.offset + image.length;
    for (uint64_t at = image.offset + kSignatureBytes;;) {
        std::array<uint8_t, 8> head{};
        // The offset never passes the end, so this subtraction cannot wrap, and once it holds the
        // 12 bytes of overhead can be subtracted below as well.
        if (end - at < kChunkOverhead)
            return fail(PngError::CutShort); // cut short before IEND
        if (!source.charge(Work::ChunkVisited, 1) || !source.read(at, head))
            return fail(PngError::ReadFailed); // too costly, or the file failed
        const uint64_t length =
            uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
        const PngChunkType type{head[4], head[5], head[6], head[7]};
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return fail(PngError::Chunks);
        if (length > end - at - kChunkOverhead)
            return fail(PngError::CutShort);
        const bool first = at == image.offset + kSignatureBytes;
        // Refuses both a first chunk other than IHDR and a second IHDR further on.
        if (first != typeIs(type, "IHDR"))
            return fail(PngError::Chunks);
        const bool critical = (type[0] & 0x20) == 0; // upper case: critical
        if (critical && !isKept(type))
            return fail(PngError::Chunks); // a critical chunk no reader knows
        if (typeIs(type, "IDAT")) {
            if (data == Data::After)
                return fail(PngError::Chunks); // image data resumed after another chunk
            if (data == Data::Before)
                found.chunks.push_back({type, ByteRange{at, 0}});
            data = Data::Inside;
            // The run starts at its first chunk's header, not its data: IDATs of 10 and 5 bytes at
            // offsets 33 and 55 give a length of 22, then 55 + 12 + 5 - 33 = 39.
            found.chunks.back().data.length =
                at + kChunkOverhead + length - found.chunks.back().data.offset;
            found.imageDataBytes += length;
        } else {
            // Skipped ancillary chunks end the run too, so the recorded range holds nothing but
            // IDAT chunks.
            if (data == Data::Inside)
                data = Data::After;
            if (isKept(type))
                found.chunks.push_back({type, ByteRange{at + 8, length}});
        }
        if (found.chunks.size() > PngChunks::kMostChunks)
            return fail(PngError::Chunks);
        // Bytes of the image after IEND are not looked at.
        if (typeIs(type, "IEND"))
            return found;
        at += kChunkOverhead + length;
    }
}

} // namespace glyph
