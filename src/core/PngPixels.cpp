/*
 * Checks a PNG's image header and spreads un-filtered rows out into 32-bit ARGB words.
 * PngImageHeader::read lets through only the pairs of colour type and bit depth that the
 * converters handle, so they branch on the depth but never reject it. convertPngRow picks a
 * converter by colour type, which walks the packed samples of `row` and writes to every step-th
 * word of `out`. The caller supplies a row that holds `count` pixels and room up to out[(count -
 * 1) * step].
 */
#include "core/PngPixels.h"

#include <cstring>
#include <emmintrin.h>

namespace glyph {
namespace {

uint32_t read32(std::span<const uint8_t> d, size_t at)
{
    // Most significant byte first. The casts come before the shifts because a plain byte promotes
    // to signed int, where << 24 can reach the sign bit.
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

uint16_t sample16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// 16-bit sample to 8 bits, rounded to nearest (x / 257).
uint32_t to8(uint16_t sample)
{
    return (uint32_t(sample) + 128 - (sample >> 8)) >> 8;
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Samples of 1, 2 or 4 bits, most significant first.
class PackedSamples {
public:
    PackedSamples(const uint8_t* row, unsigned depth) : row_(row), depth_(depth) {}
    unsigned operator[](size_t i) const
    {
        const size_t bit = i * depth_;
        // Depths of 1, 2 and 4 divide 8, so no sample straddles two bytes. At depth 2, sample 5
        // starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
        return unsigned(row_[bit / 8] >> (8 - depth_ - bit % 8)) & ((1u << depth_) - 1);
    }

private:
    const uint8_t* row_;
    unsigned depth_;
};

void convertGrey(const PngImageHeader& h, const PngColours& c, const uint8_t* row, size_t count,
                 uint32_t* out, size_t step)
{
    const auto shade = [&](uint32_t sample, uint32_t grey) {
        // The key is compared with the sample as stored, before scaling or rounding, so two 16-bit
        // samples that end as the same grey can still differ in alpha.
        const uint32_t alpha = c.keyed && sample == c.keyGrey ? 0 : 255;
        return argb(alpha, grey, grey, grey);
    };
    if (h.bitDepth == 16) {
        for (size_t i = 0; i < count; ++i) {
            const uint16_t s = sample16(row + 2 * i);
            out[i * step] = shade(s, to8(s));
        }
    } else if (h.bitDepth == 8) {
        for (size_t i = 0; i < count; ++i)
            out[i * step] = shade(row[i], row[i]);
    } else {
        const PackedSamples samples(row, h.bitDepth);
        // Divides exactly at each depth, giving 255, 85 or 17, so the top sample reaches full
        // white: 15 * 17 = 255 at 4 bits.
        const uint32_t scale = 255 / ((1u << h.bitDepth) - 1);
        for (size_t i = 0; i < count; ++i)
            out[i * step] = shade(samples[i], samples[i] * scale);
    }
}

void convertRgb(const PngImageHeader& h, const PngColours& c, const uint8_t* row, size_t count,
                uint32_t* out, size_t step)
{
    // All three samples must match at their stored depth; a matching pixel keeps its colour and
    // loses only its alpha.
    const auto keyed = [&](uint32_t r, uint32_t g, uint32_t b) {
        return c.keyed && r == c.keyRed && g == c.keyGreen && b == c.keyBlue;
    };
    if (h.bitDepth == 16) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = row + 6 * i;
            const uint16_t r = sample16(p), g = sample16(p + 2), b = sample16(p + 4);
            out[i * step] = argb(keyed(r, g, b) ? 0 : 255, to8(r), to8(g), to8(b));
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = row + 3 * i;
        out[i * step] = argb(keyed(p[0], p[1], p[2]) ? 0 : 255, p[0], p[1], p[2]);
    }
}

void convertPalette(const PngImageHeader& h, const PngColours& c, const uint8_t* row, size_t count,
                    uint32_t* out, size_t step)
{
    // A byte cannot index past the 256 entries, so samples beyond paletteEntries need no check and
    // take the palette's filler.
    if (h.bitDepth == 8) {
        for (size_t i = 0; i < count; ++i)
            out[i * step] = c.palette[row[i]];
        return;
    }
    const PackedSamples samples(row, h.bitDepth);
    for (size_t i = 0; i < count; ++i)
        out[i * step] = c.palette[samples[i]];
}

void convertGreyAlpha(const PngImageHeader& h, const uint8_t* row, size_t count, uint32_t* out,
                      size_t step)
{
    if (h.bitDepth == 16) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = row + 4 * i;
            const uint32_t grey = to8(sample16(p));
            out[i * step] = argb(to8(sample16(p + 2)), grey, grey, grey);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i * step] = argb(row[2 * i + 1], row[2 * i], row[2 * i], row[2 * i]);
}

void convertRgba(const PngImageHeader& h, const uint8_t* row, size_t count, uint32_t* out,
                 size_t step)
{
    if (h.bitDepth == 16) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = row + 8 * i;
            out[i * step] = argb(to8(sample16(p + 6)), to8(sample16(p)), to8(sample16(p + 2)),
                                 to8(sample16(p + 4)));
        }
        return;
    }
    if (step == 1) { // the common case: R, G, B, A bytes read as little-endian words, R and B
                     // swapped, four pixels at a time
        const __m128i keep = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
        size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i abgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * i));
            // Alpha and green already sit where ARGB wants them. Bytes 11 22 33 44 (hex) load as
            // 0x44332211: `keep` leaves 0x44002200, 0x11 moves up 16 bits and 0x33 down 16, giving
            // 0x44112233.
            const __m128i argb =
                _mm_or_si128(_mm_and_si128(abgr, keep),
                             _mm_or_si128(_mm_slli_epi32(_mm_and_si128(abgr, low), 16),
                                          _mm_and_si128(_mm_srli_epi32(abgr, 16), low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), argb);
        }
        // Takes the up to three pixels left over, which a 16-byte load would overrun. memcpy is
        // used because `row` need not be aligned for uint32_t.
        for (; i < count; ++i) {
            uint32_t abgr;
            std::memcpy(&abgr, row + 4 * i, 4);
            out[i] = (abgr & 0xFF00FF00u) | (abgr & 0xFFu) << 16 | (abgr >> 16 & 0xFFu);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out[i * step] = argb(row[4 * i + 3], row[4 * i], row[4 * i + 1], row[4 * i + 2]);
}

} // namespace

std::optional<PngImageHeader> PngImageHeader::read(std::span<const uint8_t> d)
{
    constexpr uint32_t kLargest = 0x7FFFFFFF;
    if (d.size() != 13)
        return std::nullopt;
    PngImageHeader h;
    h.width = read32(d, 0);
    h.height = read32(d, 4);
    h.bitDepth = d[8];
    h.colourType = d[9];
    const uint8_t compression = d[10], filter = d[11], interlace = d[12];
    if (h.width == 0 || h.width > kLargest || h.height == 0 || h.height > kLargest
        || compression != 0 || filter != 0 || interlace > 1)
        return std::nullopt;
    h.interlaced = interlace == 1;
    const auto depthIn = [&](std::initializer_list<int> allowed) {
        for (int depth : allowed)
            if (depth == h.bitDepth)
                return true;
        return false;
    };
    switch (h.colourType) {
    case 0:
        return depthIn({1, 2, 4, 8, 16}) ? std::optional(h) : std::nullopt;
    case 3:
        return depthIn({1, 2, 4, 8}) ? std::optional(h) : std::nullopt;
    case 2:
    case 4:
    case 6:
        return depthIn({8, 16}) ? std::optional(h) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The 64-bit result keeps the products in bitsPerPixel and rowBytes from overflowing: the largest
// width times 4 * 16 bits stays below 2^37. Palette images count one channel, the index.
uint64_t PngImageHeader::channels() const
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

void convertPngRow(const PngImageHeader& header, const PngColours& colours, const uint8_t* row,
                   size_t count, uint32_t* out, size_t step)
{
    switch (header.colourType) {
    case 0:
        return convertGrey(header, colours, row, count, out, step);
    case 2:
        return convertRgb(header, colours, row, count, out, step);
    case 3:
        return convertPalette(header, colours, row, count, out, step);
    case 4:
        return convertGreyAlpha(header, row, count, out, step);
    // Only type 6 gets here with a header from read; any other type would be walked as four
    // channels per pixel.
    default:
        return convertRgba(header, row, count, out, step);
    }
}

} // namespace glyph
