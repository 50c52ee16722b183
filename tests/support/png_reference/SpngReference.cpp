/*
 * Decodes a PNG to 32-bit ARGB pixels with libspng, after cutting the file down to the chunks that
 * matter. keptChunks() walks the chunk list first and either refuses the file or returns a shorter
 * PNG, which spngDecode() hands to a fresh context. Every refusal, from the walk or from libspng,
 * comes back as nullopt, so a partly decoded image is not returned.
 */
#include "tests/support/png_reference/SpngReference.h"

#include <spng.h>

#include <cstring>
#include <memory>
#include <vector>

namespace reference {
namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

uint32_t to8(uint16_t sample)
{
    // Subtracting the high byte keeps the top of the range in 8 bits: 0xFFFF gives (65535 + 128 -
    // 255) >> 8 = 255, where without it the result would be 256 and spill into the next channel.
    return (uint32_t(sample) + 128 - (sample >> 8)) >> 8;
}

bool letter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The PNG with only the chunks a decoder needs, in their order: nullopt for a chunk structure
// a reader refuses (no signature, IHDR not first, a chunk past the end, a type not of letters,
// an unknown critical chunk, image data resumed after another chunk, more than eight kept chunks
// counting the image data as one, no IEND).
std::optional<std::vector<uint8_t>> keptChunks(std::span<const uint8_t> png)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0)
        return std::nullopt;
    std::vector<uint8_t> kept(png.begin(), png.begin() + 8);
    int data = 0; // 0 before the image data, 1 inside, 2 after
    size_t count = 0;
    for (size_t at = 8;;) {
        // `at` never passes the end, since the length check below bounds each step, so this
        // subtraction cannot wrap.
        if (png.size() - at < 12)
            return std::nullopt;
        const uint64_t length = uint64_t(png[at]) << 24 | uint64_t(png[at + 1]) << 16
                                | uint64_t(png[at + 2]) << 8 | png[at + 3];
        const char* type = reinterpret_cast<const char*>(png.data() + at + 4);
        for (int i = 0; i < 4; ++i)
            if (!letter(uint8_t(type[i])))
                return std::nullopt;
        // The second test refuses a repeated IHDR as well as a missing first one.
        if (length > png.size() - at - 12 || (at == 8) != (std::memcmp(type, "IHDR", 4) == 0))
            return std::nullopt;
        const bool idat = std::memcmp(type, "IDAT", 4) == 0;
        const bool keep = idat || std::memcmp(type, "IHDR", 4) == 0
                          || std::memcmp(type, "PLTE", 4) == 0 || std::memcmp(type, "IEND", 4) == 0
                          || std::memcmp(type, "tRNS", 4) == 0;
        // Bit 0x20 of the first letter (lower case) marks an ancillary chunk, which can be
        // skipped.
        if (!keep && !(type[0] & 0x20))
            return std::nullopt;
        if (idat && data == 2)
            return std::nullopt;
        if (keep && !(idat && data == 1))
            ++count;
        // Skipped chunks end the image data too: IDAT, tEXt, IDAT goes 1, 2 and is refused at the
        // second IDAT.
        data = idat ? 1 : data == 1 ? 2 : data;
        if (count > 8)
            return std::nullopt;
        // Length and CRC are copied along, so libspng can still check the CRC.
        if (keep)
            kept.insert(kept.end(), png.begin() + ptrdiff_t(at),
                        png.begin() + ptrdiff_t(at + 12 + length));
        if (std::memcmp(type, "IEND", 4) == 0)
            return kept;
        at += 12 + size_t(length);
    }
}

} // namespace

std::optional<glyph::ArgbPixels> spngDecode(std::span<const uint8_t> png, bool ignoreCrc)
{
    if (png.size() > (64u << 20))
        return std::nullopt;
    auto kept = keptChunks(png);
    if (!kept)
        return std::nullopt;

    // Declared after `kept`, so it is freed first: libspng reads from that buffer without copying
    // it.
    std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(0));
    spng_ctx* ctx = context.get();
    if (!ctx
        || spng_set_crc_action(ctx, ignoreCrc ? SPNG_CRC_USE : SPNG_CRC_ERROR,
                               ignoreCrc ? SPNG_CRC_USE : SPNG_CRC_DISCARD)
        || spng_set_chunk_limits(ctx, 64u << 20, 64u << 20)
        || spng_set_png_buffer(ctx, kept->data(), kept->size()))
        return std::nullopt;
    spng_ihdr header{};
    // Checked before the pixels are allocated; 8192 x 8192 is exactly 2^26 and still passes.
    if (spng_get_ihdr(ctx, &header) || uint64_t(header.width) * header.height > (uint64_t(1) << 26))
        return std::nullopt;
    glyph::ArgbPixels image;
    image.width = int(header.width);
    image.height = int(header.height);
    const size_t count = size_t(header.width) * header.height;
    image.pixels.resize(count);
    if (header.bit_depth == 16) {
        std::vector<uint16_t> rgba(count * 4);
        // Reading the chunks after the image data lets an error there refuse the whole image.
        if (spng_decode_image(ctx, rgba.data(), rgba.size() * 2, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS)
            || spng_decode_chunks(ctx))
            return std::nullopt;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t* p = &rgba[i * 4];
            image.pixels[i] = to8(p[3]) << 24 | to8(p[0]) << 16 | to8(p[1]) << 8 | to8(p[2]);
        }
        return image;
    }
    std::vector<uint8_t> rgba(count * 4);
    if (spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)
        || spng_decode_chunks(ctx))
        return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &rgba[i * 4];
        image.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return image;
}

} // namespace reference
