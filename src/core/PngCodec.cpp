#include "core/PngCodec.h"

#include "core/PngChunks.h"
#include "core/PngFilters.h"
#include "core/PngPixels.h"

#define ZLIB_CONST
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace glyph {
namespace {

// Deflate never inflates beyond 1032 bytes per compressed byte (a 258-byte match in two bits).
constexpr uint64_t kMaxDeflateRatio = 1032;

// The Adam7 passes: first column and row, and the steps between them.
struct Pass {
    uint32_t x, y, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {
    Pass{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
    {0, 2, 2, 4},     {1, 0, 2, 2}, {0, 1, 1, 2},
};
constexpr Pass kWhole{0, 0, 1, 1};

// The passes of an image (one, the whole image, when it is not interlaced) with their sizes in
// pixels; a pass of no pixels is left out, as the format leaves it out of the data.
struct SubImage {
    Pass pass;
    uint64_t width, height;
};
std::vector<SubImage> subImages(const PngImageHeader& h)
{
    if (!h.interlaced)
        return {{kWhole, h.width, h.height}};
    std::vector<SubImage> passes;
    for (const Pass& p : kAdam7) {
        const uint64_t w = h.width > p.x ? (h.width - p.x + p.dx - 1) / p.dx : 0;
        const uint64_t rows = h.height > p.y ? (h.height - p.y + p.dy - 1) / p.dy : 0;
        if (w > 0 && rows > 0)
            passes.push_back({p, w, rows});
    }
    return passes;
}

// The bytes the image data inflates to: every row of every pass with its filter byte.
uint64_t inflatedBytes(const PngImageHeader& h)
{
    uint64_t total = 0;
    for (const SubImage& s : subImages(h))
        total += s.height * (1 + h.rowBytes(s.width));
    return total;
}

// The least the image data can inflate to: its samples without the filter bytes. A file too short
// to hold that is refused before the pixel buffers are allocated, so that a few bytes claiming a
// huge image cost no more than their size.
uint64_t minimumInflatedBytes(const PngImageHeader& h)
{
    return uint64_t(h.height) * h.rowBytes(h.width);
}

// What converting a pixel costs: 16-bit samples twice an 8-bit one, and an interlaced image twice
// again (seven passes, each pixel placed on its own).
uint64_t pixelWeight(const PngImageHeader& h)
{
    return (h.bitDepth == 16 ? 2 : 1) * (h.interlaced ? 2 : 1);
}

// What un-filtering a byte of a row costs, by the row's filter (none, sub, up, average, Paeth) and
// the bytes of a pixel: average and Paeth wait for the pixel to the left, so rows of small pixels
// cost more per byte.
uint64_t filterWeight(uint8_t filter, size_t bytesPerPixel)
{
    constexpr std::array<uint64_t, 5> kOneByte = {0, 1, 1, 2, 3};
    constexpr std::array<uint64_t, 5> kTwoOrThree = {0, 1, 1, 1, 2};
    constexpr std::array<uint64_t, 5> kFourOrMore = {0, 1, 1, 1, 1};
    const auto& weights = bytesPerPixel == 1  ? kOneByte
                          : bytesPerPixel < 4 ? kTwoOrThree
                                              : kFourOrMore;
    return filter < weights.size() ? weights[filter] : weights.back();
}

// Whether chunks' CRCs and the image data's checksum are checked: always, but in the fuzzing
// build, which takes any, so that mutated inputs reach the decoder behind them.
#ifdef GLYPH_FUZZING
constexpr bool kCheckSums = false;
#else
constexpr bool kCheckSums = true;
#endif

uint32_t crcOf(std::span<const uint8_t> typeAndData)
{
    return libdeflate_crc32(0, typeAndData.data(), typeAndData.size());
}

uint32_t readBig32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A chunk's data read with its CRC checked against its type and data (see kCheckSums).
std::optional<std::vector<uint8_t>> readChunk(const ByteSource& source, const PngChunk& chunk,
                                              bool& crcMatches)
{
    if (chunk.data.length > kMaxPngBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(size_t(chunk.data.length) + 8);
    std::copy(chunk.type.begin(), chunk.type.end(), bytes.begin());
    if (!source.read(chunk.data.offset, std::span(bytes).subspan(4)))
        return std::nullopt;
    const uint32_t stored = readBig32(bytes.data() + bytes.size() - 4);
    crcMatches = !kCheckSums || crcOf(std::span(bytes).first(bytes.size() - 4)) == stored;
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    bytes.resize(bytes.size() - 4);
    return bytes;
}

// Reads PLTE and tRNS into `colours`, as lenient as the reader this program has always used:
// an error only for a file it refuses: a damaged PLTE (Checksum), one whose size is not whole
// entries (1 to 256), a palette image's PLTE of more entries than its depth addresses (wherever it
// lies), a PLTE after a tRNS that was taken, a palette image without a PLTE. A tRNS that does not
// fit its image (the wrong size for its colour type, more entries than the palette, before the
// palette, on an image with alpha), a second one, a damaged one, and any PLTE or tRNS after the
// image data are ignored. Each PLTE overwrites the entries it holds; an index past every PLTE's
// entries is opaque black. The other refusals are Palette errors; a chunk that cannot be read is
// ReadFailed.
PngError readColours(const ByteSource& source, const PngImageHeader& h,
                     const std::vector<PngChunk>& chunks, PngColours& colours)
{
    colours.palette.fill(0xFF000000u);
    bool palette = false, transparency = false, imageData = false;
    std::vector<uint8_t> alphas;
    for (const PngChunk& chunk : chunks) {
        const bool isPalette = chunk.is("PLTE");
        imageData = imageData || chunk.is("IDAT");
        if (!isPalette && !chunk.is("tRNS"))
            continue;
        bool crcMatches = false;
        const auto data = readChunk(source, chunk, crcMatches);
        if (!data)
            return PngError::ReadFailed;
        if (isPalette && !crcMatches)
            return PngError::Checksum;
        const size_t entries = data->size() / 3;
        if (isPalette
            && (data->empty() || data->size() % 3 != 0 || entries > 256
                || (h.colourType == 3 && entries > (size_t(1) << h.bitDepth))))
            return PngError::Palette;
        if (imageData || !crcMatches)
            continue;
        if (isPalette) {
            if (transparency)
                return PngError::Palette;
            palette = true;
            colours.paletteEntries = entries;
            for (size_t i = 0; i < entries; ++i)
                colours.palette[i] = 0xFF000000u | uint32_t((*data)[3 * i]) << 16
                                     | uint32_t((*data)[3 * i + 1]) << 8 | (*data)[3 * i + 2];
            continue;
        }
        if (transparency)
            continue;
        const auto sample = [&](size_t i) { return uint16_t((*data)[i] << 8 | (*data)[i + 1]); };
        if (h.colourType == 0 && data->size() == 2) {
            colours.keyed = transparency = true;
            colours.keyGrey = sample(0);
        } else if (h.colourType == 2 && data->size() == 6) {
            colours.keyed = transparency = true;
            colours.keyRed = sample(0);
            colours.keyGreen = sample(2);
            colours.keyBlue = sample(4);
        } else if (h.colourType == 3 && palette && !data->empty()
                   && data->size() <= colours.paletteEntries) {
            transparency = true;
            alphas = *data;
        }
    }
    if (h.colourType == 3 && !palette)
        return PngError::Palette;
    for (size_t i = 0; i < alphas.size(); ++i)
        colours.palette[i] = (colours.palette[i] & 0x00FFFFFFu) | uint32_t(alphas[i]) << 24;
    return PngError::None;
}

// The image data's chunks, their CRCs checked, as one zlib stream; nullopt with `error` set to
// Checksum or ReadFailed.
std::optional<std::vector<uint8_t>> readImageData(const ByteSource& source, const PngChunk& run,
                                                  uint64_t bytes, PngError& error)
{
    std::vector<uint8_t> stream;
    stream.reserve(size_t(bytes));
    error = PngError::ReadFailed;
    const bool read = forEachImageDataChunk(source, run.data, [&](ByteRange data) {
        const size_t at = stream.size();
        stream.resize(at + size_t(data.length));
        std::array<uint8_t, 4> crc{};
        if (!source.read(data.offset, std::span(stream).subspan(at))
            || !source.read(data.offset + data.length, crc))
            return false;
        const uint32_t computed =
            libdeflate_crc32(libdeflate_crc32(0, "IDAT", 4), stream.data() + at, data.length);
        if (kCheckSums && computed != readBig32(crc.data())) {
            error = PngError::Checksum;
            return false;
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    error = PngError::None;
    return stream;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Inflates the zlib stream into exactly `out.size()` bytes, as a progressive reader does: the
// stream must give that many bytes, and the bytes that follow them in the stream must not be
// damaged where the reader looks at them next (a checksum right after the image is checked; a
// longer stream is not inflated further). libdeflate inflates a stream that ends, checksum and
// all, where the image does: nearly every file. zlib takes every other stream, as far as that.
bool inflateImageData(std::span<const uint8_t> stream, std::span<uint8_t> out)
{
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> fast(
        libdeflate_alloc_decompressor());
    size_t written = 0;
    if (kCheckSums && fast
        && libdeflate_zlib_decompress(fast.get(), stream.data(), stream.size(), out.data(),
                                      out.size(), &written)
               == LIBDEFLATE_SUCCESS
        && written == out.size())
        return true;
    z_stream z{};
    if (inflateInit(&z) != Z_OK || (!kCheckSums && inflateValidate(&z, 0) != Z_OK)) {
        inflateEnd(&z);
        return false;
    }
    z.next_in = stream.data();
    z.avail_in = uInt(std::min<size_t>(stream.size(), UINT32_MAX));
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int status = Z_OK;
    while (z.avail_out > 0 && status == Z_OK)
        status = inflate(&z, Z_SYNC_FLUSH);
    // Z_STREAM_END: the stream ended with the image, its checksum right. Z_BUF_ERROR: it ran out
    // of input (its checksum missing) with the image whole. An error (a wrong checksum) refuses.
    bool whole =
        z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR);
    if (whole && status == Z_OK) {
        // One look past the image, with no room for more output: the end of the stream and its
        // checksum are read and checked, more data is not inflated.
        uint8_t none = 0;
        z.next_out = &none;
        z.avail_out = 0;
        whole = inflate(&z, Z_SYNC_FLUSH) != Z_DATA_ERROR;
    }
    inflateEnd(&z);
    return whole;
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

// Room for the inflated rows of one image. Icons are decoded one after another, so the room for a
// small image is kept for the next one: mapping and faulting in fresh pages for each image costs
// about as much as decoding it. A larger image gets room of its own, given back when it is done.
class InflatedRows {
public:
    explicit InflatedRows(size_t bytes) : bytes_(bytes)
    {
        if (bytes > kKeptBytes) {
            own_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
            return;
        }
        if (keptBytes_ < bytes) {
            kept_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
            keptBytes_ = bytes;
        }
    }
    InflatedRows(const InflatedRows&) = delete;
    InflatedRows& operator=(const InflatedRows&) = delete;

    // Every byte is written by the inflation before it is read.
    std::span<uint8_t> bytes() { return {own_ ? own_.get() : kept_.get(), bytes_}; }

private:
    static constexpr size_t kKeptBytes = size_t(1) << 20;
    static thread_local std::unique_ptr<uint8_t[]> kept_;
    static thread_local size_t keptBytes_;
    std::unique_ptr<uint8_t[]> own_;
    size_t bytes_;
};
thread_local std::unique_ptr<uint8_t[]> InflatedRows::kept_;
thread_local size_t InflatedRows::keptBytes_ = 0;

} // namespace

namespace {

// What a decode needs before it inflates anything: the kept chunks, the header, the colours.
struct PreparedPng {
    PngChunks chunks;
    size_t imageData = 0; // the IDAT run's index in chunks.chunks
    PngImageHeader header;
    PngColours colours;
};

// Every check short of the image data's: the chunks' layout, IHDR, PLTE and tRNS, IEND, the
// limits. A decode (`decoding`) is charged here, before anything is read beyond the chunk headers.
std::optional<PreparedPng> preparePng(const ByteSource& source, ByteRange image, bool decoding,
                                      PngError& error)
{
    const auto fail = [&error](PngError why) -> std::optional<PreparedPng> {
        error = why;
        return std::nullopt;
    };
    if (image.length > kMaxPngBytes)
        return fail(PngError::TooLarge);
    PreparedPng png;
    PngError chunkError = PngError::None;
    auto chunks = findPngChunks(source, image, &chunkError);
    if (!chunks)
        return fail(chunkError);
    png.chunks = std::move(*chunks);
    if (decoding && !source.charge(Work::ImageDecoded, 1))
        return fail(PngError::OverBudget);
    const auto& kept = png.chunks.chunks;
    const auto run =
        std::find_if(kept.begin(), kept.end(), [](const PngChunk& c) { return c.is("IDAT"); });
    if (run == kept.end())
        return fail(PngError::NoImageData);
    png.imageData = size_t(run - kept.begin());

    bool crcMatches = false;
    const auto ihdr = readChunk(source, kept.front(), crcMatches);
    if (!ihdr)
        return fail(PngError::ReadFailed);
    if (!crcMatches)
        return fail(PngError::Checksum);
    const auto header = PngImageHeader::read(*ihdr);
    if (!header)
        return fail(PngError::Header);
    png.header = *header;
    if (uint64_t(header->width) * header->height > kMaxPngPixels)
        return fail(PngError::TooLarge);
    if (minimumInflatedBytes(*header) > kMaxDeflateRatio * png.chunks.imageDataBytes)
        return fail(PngError::ImageData);
    if (const PngError colourError = readColours(source, *header, kept, png.colours);
        colourError != PngError::None)
        return fail(colourError);
    const auto end = readChunk(source, kept.back(), crcMatches);
    if (!end)
        return fail(PngError::ReadFailed);
    if (!crcMatches)
        return fail(PngError::Checksum);
    if (!end->empty())
        return fail(PngError::End);
    return png;
}

// The decode itself; its errors as the steps meet them (a refused charge as OverBudget, a failed
// read as ReadFailed: readPng tells which it really was).
std::optional<ArgbPixels> decodePng(const ByteSource& source, ByteRange image, PngError& error)
{
    const auto fail = [&error](PngError why) -> std::optional<ArgbPixels> {
        error = why;
        return std::nullopt;
    };
    const auto png = preparePng(source, image, true, error);
    if (!png)
        return std::nullopt;
    const PngImageHeader& header = png->header;

    // The decode is paid for before it starts: every byte the image data inflates to and every
    // pixel at its weight; each row's un-filtering as its filter is read.
    const uint64_t pixels = uint64_t(header.width) * header.height;
    const uint64_t filtered = inflatedBytes(header);
    if (!source.charge(
            {{Work::ByteInflated, filtered}, {Work::PixelDecoded, pixels, pixelWeight(header)}}))
        return fail(PngError::OverBudget);
    PngError dataError = PngError::None;
    const auto stream = readImageData(source, png->chunks.chunks[png->imageData],
                                      png->chunks.imageDataBytes, dataError);
    if (!stream)
        return fail(dataError);
    InflatedRows rows{size_t(filtered)};
    if (!inflateImageData(*stream, rows.bytes()))
        return fail(PngError::ImageData);

    ArgbPixels decoded;
    decoded.width = int(header.width);
    decoded.height = int(header.height);
    decoded.pixels.resize(size_t(pixels));
    const size_t step = header.filterStep();
    std::vector<uint8_t> zeros(size_t(header.rowBytes(header.width)), 0);
    uint8_t* at = rows.bytes().data();
    for (const SubImage& sub : subImages(header)) {
        const size_t rowBytes = size_t(header.rowBytes(sub.width));
        const uint8_t* previous = zeros.data();
        // Sixteen rows at a time (so that runs of Paeth rows are undone together), each paid for
        // as its filter is read.
        for (uint64_t y = 0; y < sub.height; y += 16) {
            const uint64_t count = std::min<uint64_t>(16, sub.height - y);
            for (uint64_t k = 0; k < count; ++k)
                if (!source.charge(Work::ByteFiltered, rowBytes,
                                   filterWeight(at[k * (1 + rowBytes)], step)))
                    return fail(PngError::OverBudget);
            if (!unfilterRows(std::span(at, size_t(count) * (1 + rowBytes)),
                              std::span(previous, rowBytes), step))
                return fail(PngError::Filter);
            for (uint64_t k = 0; k < count; ++k, at += 1 + rowBytes) {
                const uint64_t imageRow = sub.pass.y + (y + k) * sub.pass.dy;
                convertPngRow(header, png->colours, at + 1, size_t(sub.width),
                              decoded.pixels.data() + imageRow * header.width + sub.pass.x,
                              sub.pass.dx);
                previous = at + 1;
            }
        }
    }
    return decoded;
}

// The checks short of inflating: preparePng's and the image data chunks' CRCs.
PngError checkPngChunks(const ByteSource& source, ByteRange image)
{
    PngError error = PngError::None;
    const auto png = preparePng(source, image, false, error);
    if (!png)
        return error;
    std::vector<uint8_t> data;
    const bool sound = forEachImageDataChunk(
        source, png->chunks.chunks[png->imageData].data, [&](ByteRange chunk) {
            data.resize(size_t(chunk.length) + 4);
            if (!source.read(chunk.offset, data)) {
                error = PngError::ReadFailed;
                return false;
            }
            const uint32_t computed =
                libdeflate_crc32(libdeflate_crc32(0, "IDAT", 4), data.data(), chunk.length);
            if (kCheckSums && computed != readBig32(data.data() + chunk.length)) {
                error = PngError::Checksum;
                return false;
            }
            return true;
        });
    if (!sound && error == PngError::None)
        error = PngError::ReadFailed;
    return error;
}

// The error a step met (`met`), or the one it really was: a refusal of the meter (its count of
// refusals grew since `refusedBefore`) or a read of the file that failed since then.
PngError trueError(const ByteSource& source, PngError met, uint64_t refusedBefore,
                   bool readFailedBefore)
{
    if (source.refusals() != refusedBefore)
        return PngError::OverBudget;
    if (source.readFailed() && !readFailedBefore)
        return PngError::ReadFailed;
    return met;
}

} // namespace

PngError checkPng(const ByteSource& source, ByteRange image)
{
    const uint64_t refusedBefore = source.refusals();
    const bool readFailedBefore = source.readFailed();
    const PngError met = checkPngChunks(source, image);
    return met == PngError::None ? met : trueError(source, met, refusedBefore, readFailedBefore);
}

std::optional<ArgbPixels> readPng(const ByteSource& source, ByteRange image, PngError* error)
{
    const uint64_t refusedBefore = source.refusals();
    const bool readFailedBefore = source.readFailed();
    PngError met = PngError::None;
    auto decoded = decodePng(source, image, met);
    // A step that failed because the meter refused a read, or because the file failed under it,
    // says so whatever it was reading.
    if (!decoded && error)
        *error = trueError(source, met, refusedBefore, readFailedBefore);
    return decoded;
}

std::optional<ArgbPixels> decodePngPixels(std::span<const uint8_t> bytes, PngError* error)
{
    const SpanSource source(bytes);
    return readPng(source, ByteRange{0, bytes.size()}, error);
}

} // namespace glyph
