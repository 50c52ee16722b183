#include "platform/shell/formats/PngCodec.h"

#include "platform/shell/formats/PngChunks.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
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

uint64_t channelsOf(const spng_ihdr& header)
{
    switch (header.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// The Adam7 passes: first column and row, and the steps between them.
struct Pass {
    uint32_t x, y, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {
    Pass{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
    {0, 2, 2, 4},     {1, 0, 2, 2}, {0, 1, 1, 2},
};

// The bytes the image data inflates to: every row of every pass with its filter byte.
uint64_t inflatedBytes(const spng_ihdr& header)
{
    const uint64_t bitsPerPixel = channelsOf(header) * header.bit_depth;
    const auto rows = [&](uint64_t width, uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (!header.interlace_method)
        return rows(header.width, header.height);
    uint64_t total = 0;
    for (const Pass& p : kAdam7)
        total += rows(header.width > p.x ? (header.width - p.x + p.dx - 1) / p.dx : 0,
                      header.height > p.y ? (header.height - p.y + p.dy - 1) / p.dy : 0);
    return total;
}

// The least the image data can inflate to: its samples without the filter bytes. A file too short
// to hold that is refused before the pixel buffers are allocated, so that a few bytes claiming a
// huge image cost no more than their size.
uint64_t minimumInflatedBytes(const spng_ihdr& header)
{
    return uint64_t(header.height)
           * ((header.width * channelsOf(header) * header.bit_depth + 7) / 8);
}

// What converting a pixel costs: 16-bit samples twice an 8-bit one (converted twice, the second
// time rounded), and an interlaced image twice again (seven passes, each pixel placed on its own).
uint64_t pixelWeight(const spng_ihdr& header)
{
    return (header.bit_depth == 16 ? 2 : 1) * (header.interlace_method ? 2 : 1);
}

// What un-filtering a byte of a row costs, by the row's filter (none, sub, up, average, Paeth):
// libspng's Paeth is the dearest, about five times sub.
uint64_t filterWeight(uint8_t filter)
{
    constexpr std::array<uint64_t, 5> kWeights = {0, 2, 1, 3, 8};
    return filter < kWeights.size() ? kWeights[filter] : kWeights.back();
}

// The bytes of a row of `pass` (0 for an image that is not interlaced), its filter byte left out.
uint64_t rowBytes(const spng_ihdr& header, int pass)
{
    uint64_t width = header.width;
    if (header.interlace_method) {
        const Pass& p = kAdam7[size_t(pass)];
        width = header.width > p.x ? (header.width - p.x + p.dx - 1) / p.dx : 0;
    }
    return (width * channelsOf(header) * header.bit_depth + 7) / 8;
}

// Charges un-filtering the row libspng decodes next (it has read that row's filter byte already).
bool chargeRow(spng_ctx* ctx, const ByteSource& source, const spng_ihdr& header, spng_row_info& row)
{
    return !spng_get_row_info(ctx, &row)
           && source.charge(Work::ByteFiltered, rowBytes(header, row.pass),
                            filterWeight(row.filter));
}

// The PNG's kept chunks as one stream, read from the source as libspng asks for them.
class ChunkStream {
public:
    ChunkStream(const ByteSource& source, const PngChunks& chunks)
        : source_(source), chunks_(chunks)
    {
    }

    static int read(spng_ctx*, void* user, void* destination, size_t length)
    {
        return static_cast<ChunkStream*>(user)->next(static_cast<uint8_t*>(destination), length);
    }

private:
    int next(uint8_t* out, size_t length)
    {
        while (length > 0) {
            if (range_ == chunks_.ranges.size())
                return SPNG_IO_EOF;
            const ByteRange& r = chunks_.ranges[range_];
            const uint64_t n = std::min<uint64_t>(length, r.length - within_);
            if (!source_.read(r.offset + within_, std::span(out, size_t(n))))
                return SPNG_IO_ERROR;
            out += n;
            length -= size_t(n);
            within_ += n;
            if (within_ == r.length) {
                ++range_;
                within_ = 0;
            }
        }
        return 0;
    }

    const ByteSource& source_;
    const PngChunks& chunks_;
    size_t range_ = 0;
    uint64_t within_ = 0;
};

// The rows of the image, decoded one at a time into `image` (8-bit samples as R, G, B, A bytes
// in each pixel's word, turned into 0xAARRGGBB at the end), so that no buffer but the image's own
// is the image's size.
bool decodeRows8(spng_ctx* ctx, const ByteSource& source, const spng_ihdr& header,
                 ArgbPixels& image)
{
    // An RGBA file is taken as stored (SPNG_FMT_PNG): libspng then copies its rows instead of
    // converting each pixel.
    const bool stored = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_decode_image(ctx, nullptr, 0, stored ? SPNG_FMT_PNG : SPNG_FMT_RGBA8,
                          (stored ? 0 : SPNG_DECODE_TRNS) | SPNG_DECODE_PROGRESSIVE))
        return false;
    const size_t width = size_t(header.width);
    int status = 0;
    do {
        spng_row_info row{};
        if (!chargeRow(ctx, source, header, row))
            return false;
        // An interlaced image's row is written in parts, one per pass, each at its columns.
        uint8_t* out = reinterpret_cast<uint8_t*>(image.pixels.data() + width * row.row_num);
        status = spng_decode_row(ctx, out, width * 4);
    } while (status == 0);
    if (status != SPNG_EOI)
        return false;
    for (uint32_t& word : image.pixels) {
        const auto* p = reinterpret_cast<const uint8_t*>(&word);
        word = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

// The same for 16-bit samples: each row decoded into one row of 16-bit RGBA, then its pixels of
// the current pass rounded into the image.
bool decodeRows16(spng_ctx* ctx, const ByteSource& source, const spng_ihdr& header,
                  ArgbPixels& image)
{
    if (spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA16,
                          SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return false;
    const size_t width = size_t(header.width);
    std::vector<uint16_t> rgba(width * 4);
    int status = 0;
    do {
        spng_row_info row{};
        if (!chargeRow(ctx, source, header, row))
            return false;
        status = spng_decode_row(ctx, rgba.data(), rgba.size() * 2);
        if (status != 0 && status != SPNG_EOI)
            return false;
        const Pass pass = header.interlace_method ? kAdam7[size_t(row.pass)] : Pass{0, 0, 1, 1};
        uint32_t* out = image.pixels.data() + width * row.row_num;
        for (size_t x = pass.x; x < width; x += pass.dx) {
            const uint16_t* p = &rgba[x * 4];
            out[x] = to8(p[3]) << 24 | to8(p[0]) << 16 | to8(p[1]) << 8 | to8(p[2]);
        }
    } while (status == 0);
    return status == SPNG_EOI;
}

// A source over bytes the caller holds (decodePngPixels).
class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, std::span<uint8_t> out) const override
    {
        if (!contains(offset, out.size()))
            return false;
        if (!out.empty())
            std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
};

} // namespace

std::optional<ArgbPixels> readPng(const ByteSource& source, ByteRange image)
{
    if (image.length > kMaxPngBytes)
        return std::nullopt;
    const auto chunks = findPngChunks(source, image);
    if (!chunks || !source.charge(Work::ImageDecoded, 1))
        return std::nullopt;
    Context context(spng_ctx_new(0));
    if (!context)
        return std::nullopt;
    spng_ctx* ctx = context.get();
    ChunkStream stream(source, *chunks);
    // A damaged ancillary chunk (tRNS) is dropped; a damaged critical chunk is an error.
    if (spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD)
        || spng_set_chunk_limits(ctx, kMaxPngBytes, kMaxPngBytes)
        || spng_set_png_stream(ctx, &ChunkStream::read, &stream))
        return std::nullopt;

    spng_ihdr header{};
    if (spng_get_ihdr(ctx, &header) || header.width == 0 || header.height == 0
        || uint64_t(header.width) * header.height > kMaxPngPixels
        || minimumInflatedBytes(header) > kMaxDeflateRatio * chunks->imageDataBytes)
        return std::nullopt;
    // The decode is paid for before it starts: every byte the image data inflates to (libspng
    // stops inflating once the rows are complete) and every pixel at its weight; each row's
    // un-filtering is paid for as its filter becomes known, just before the row is decoded.
    const uint64_t pixels = uint64_t(header.width) * header.height;
    if (!source.charge({{Work::ByteInflated, inflatedBytes(header)},
                        {Work::PixelDecoded, pixels, pixelWeight(header)}}))
        return std::nullopt;

    // The image stands only when the file is whole: the chunks after the pixel data are read up
    // to IEND too (spng_decode_chunks), so that the last IDAT's CRC is checked and a file cut
    // short after its data is refused, as Qt's reader (libpng) does.
    ArgbPixels decoded;
    decoded.width = int(header.width);
    decoded.height = int(header.height);
    decoded.pixels.resize(size_t(pixels));
    const bool rows = header.bit_depth == 16 ? decodeRows16(ctx, source, header, decoded)
                                             : decodeRows8(ctx, source, header, decoded);
    if (!rows || spng_decode_chunks(ctx))
        return std::nullopt;
    return decoded;
}

std::optional<ArgbPixels> decodePngPixels(std::span<const uint8_t> bytes)
{
    const SpanSource source(bytes);
    return readPng(source, ByteRange{0, bytes.size()});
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
