#include "platform/shell/formats/PngCodec.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace glyph {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// 16-bit sample to 8 bits, rounded to nearest (x / 257).
uint32_t to8(uint16_t sample)
{
    return (uint32_t(sample) + 128 - (sample >> 8)) >> 8;
}

// Deflate never inflates beyond 1032 bytes per compressed byte (a 258-byte match in two bits).
constexpr uint64_t kMaxDeflateRatio = 1032;

// The least the image data can inflate to: its samples without the filter bytes. A file too short
// to hold that is refused before the pixel buffers are allocated, so that a few bytes claiming a
// huge image cost no more than their size.
uint64_t minimumInflatedBytes(const spng_ihdr& header)
{
    const uint64_t channels = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                              : header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                              : header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                                                                     : 1;
    return uint64_t(header.height) * ((header.width * channels * header.bit_depth + 7) / 8);
}

} // namespace

std::optional<ArgbPixels> decodePngPixels(std::span<const uint8_t> bytes)
{
    if (bytes.size() > kMaxPngBytes)
        return std::nullopt;
    Context context(spng_ctx_new(0));
    if (!context)
        return std::nullopt;
    spng_ctx* ctx = context.get();
    // A damaged ancillary chunk is dropped; a damaged critical chunk is an error.
    if (spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD)
        || spng_set_chunk_limits(ctx, kMaxPngBytes, kMaxPngBytes)
        || spng_set_png_buffer(ctx, bytes.data(), bytes.size()))
        return std::nullopt;

    spng_ihdr header{};
    if (spng_get_ihdr(ctx, &header) || header.width == 0 || header.height == 0
        || uint64_t(header.width) * header.height > kMaxPngPixels
        || minimumInflatedBytes(header) > kMaxDeflateRatio * bytes.size())
        return std::nullopt;

    // The image stands only when the file is whole: the chunks after the pixel data are read up
    // to IEND too (spng_decode_chunks), so that the last IDAT's CRC is checked and a file cut
    // short after its data is refused, as Qt's reader (libpng) does.
    ArgbPixels image;
    image.width = int(header.width);
    image.height = int(header.height);
    const size_t count = size_t(header.width) * header.height;
    image.pixels.resize(count);
    if (header.bit_depth == 16) {
        std::vector<uint16_t> rgba(count * 4);
        if (spng_decode_image(ctx, rgba.data(), rgba.size() * 2, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS)
            || spng_decode_chunks(ctx))
            return std::nullopt;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t* p = &rgba[i * 4];
            image.pixels[i] = to8(p[3]) << 24 | to8(p[0]) << 16 | to8(p[1]) << 8 | to8(p[2]);
        }
        return image;
    }
    // 8-bit samples are decoded straight into the pixel buffer as R, G, B, A bytes, then turned
    // into 0xAARRGGBB words in place. An RGBA file is taken as stored (SPNG_FMT_PNG): libspng
    // then copies its rows instead of converting each pixel.
    const bool stored = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    uint8_t* bytesOut = reinterpret_cast<uint8_t*>(image.pixels.data());
    if (spng_decode_image(ctx, bytesOut, count * 4, stored ? SPNG_FMT_PNG : SPNG_FMT_RGBA8,
                          stored ? 0 : SPNG_DECODE_TRNS)
        || spng_decode_chunks(ctx))
        return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytesOut + i * 4;
        image.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return image;
}

std::optional<ArgbPixels> readPng(const ByteSource& source, ByteRange image)
{
    if (image.length > kMaxPngBytes)
        return std::nullopt;
    const auto bytes = source.readBytes(image.offset, image.length);
    if (!bytes)
        return std::nullopt;
    return decodePngPixels(*bytes);
}

std::optional<std::vector<uint8_t>> encodePngPixels(const ArgbPixels& image)
{
    if (image.width < 1 || image.height < 1
        || image.pixels.size() != size_t(image.width) * size_t(image.height))
        return std::nullopt;
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t argb = image.pixels[i];
        rgba[i * 4] = uint8_t(argb >> 16);
        rgba[i * 4 + 1] = uint8_t(argb >> 8);
        rgba[i * 4 + 2] = uint8_t(argb);
        rgba[i * 4 + 3] = uint8_t(argb >> 24);
    }

    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        return std::nullopt;
    spng_ctx* ctx = context.get();
    spng_ihdr header{};
    header.width = uint32_t(image.width);
    header.height = uint32_t(image.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // zlib's window and hash sized to the image (icons are small): the same stream format, a
    // fraction of the 256 KiB of compressor state the defaults allocate and clear per image.
    const uint64_t filtered = uint64_t(image.height) * (1 + uint64_t(image.width) * 4);
    int windowBits = 9;
    while (windowBits < 15 && (uint64_t(1) << windowBits) < filtered)
        ++windowBits;
    if (spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1)
        || spng_set_option(ctx, SPNG_IMG_WINDOW_BITS, windowBits)
        || spng_set_option(ctx, SPNG_IMG_MEM_LEVEL, std::clamp(windowBits - 7, 1, 8))
        // One filter for every row: Paeth compresses icons as well as trying all five per row
        // (within a fraction of a percent either way) at a third of the filtering work.
        || spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_PAETH)
        || spng_set_ihdr(ctx, &header)
        || spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return std::nullopt;

    size_t length = 0;
    int error = 0;
    // The buffer is ours to free once taken from the context.
    std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
        static_cast<uint8_t*>(spng_get_png_buffer(ctx, &length, &error)), &std::free);
    if (!buffer || error)
        return std::nullopt;
    return std::vector<uint8_t>(buffer.get(), buffer.get() + length);
}

} // namespace glyph
