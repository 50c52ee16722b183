#include "core/PngFilters.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <type_traits>

namespace glyph {
namespace {

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void upBytes(uint8_t* row, const uint8_t* above, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i sum =
            _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
    }
    for (; i < n; ++i)
        row[i] = uint8_t(row[i] + above[i]);
}

// The Paeth predictor of a byte from its left (a), upper (b) and upper-left (c) neighbours, in a
// form without branches that keeps the chain from one byte to the next short (the value the
// definition's distances give, ties included): with t = 3c - a - b, the smaller of a and b when
// the larger is at most t, else the larger when t is at most the smaller, else c.
inline int paethPredictor(int a, int b, int c)
{
    // One comparison for both the smaller and the larger, so that the compiler selects rather than
    // branches: on varied data a branch here is mispredicted half the time.
    const int t = 3 * c - a - b;
    const bool aBelowB = a < b;
    const int low = aBelowB ? a : b, high = aBelowB ? b : a;
    const int lowOrC = high <= t ? low : c;
    return t <= low ? high : lowOrC;
}

// The scalar forms, for pixels of one or two bytes (grey, palette, grey and alpha, and the depths
// below 8, whose filters work on whole bytes): one chain per byte of a pixel, the left neighbours
// kept in registers rather than read back from the row just written.
template <size_t Bpp> void subScalar(uint8_t* row, size_t n)
{
    uint8_t a[Bpp] = {};
    for (size_t i = 0; i < n; i += Bpp)
#pragma GCC unroll 2
        for (size_t k = 0; k < Bpp; ++k)
            row[i + k] = a[k] = uint8_t(row[i + k] + a[k]);
}

template <size_t Bpp> void averageScalar(uint8_t* row, const uint8_t* above, size_t n)
{
    unsigned a[Bpp] = {};
    for (size_t i = 0; i < n; i += Bpp)
#pragma GCC unroll 2
        for (size_t k = 0; k < Bpp; ++k)
            row[i + k] = uint8_t(a[k] = uint8_t(row[i + k] + ((a[k] + above[i + k]) >> 1)));
}

template <size_t Bpp> void paethScalar(uint8_t* row, const uint8_t* above, size_t n)
{
    int a[Bpp] = {}, c[Bpp] = {};
    for (size_t i = 0; i < n; i += Bpp)
#pragma GCC unroll 2
        for (size_t k = 0; k < Bpp; ++k) {
            const int b = above[i + k];
            row[i + k] = uint8_t(a[k] = uint8_t(row[i + k] + paethPredictor(a[k], b, c[k])));
            c[k] = b;
        }
}

// Two consecutive Paeth rows a pixel apart (see paethPixelPair below), scalar.
template <size_t Bpp>
void paethScalarPair(uint8_t* upper, uint8_t* lower, const uint8_t* above, size_t n)
{
    int upperA[Bpp] = {}, upperC[Bpp] = {}, lowerA[Bpp] = {}, lowerC[Bpp] = {};
    for (size_t k = 0; k < Bpp; ++k) {
        upperC[k] = above[k];
        upper[k] = uint8_t(upperA[k] = uint8_t(upper[k] + paethPredictor(0, above[k], 0)));
    }
    for (size_t i = Bpp; i < n; i += Bpp)
#pragma GCC unroll 2
        for (size_t k = 0; k < Bpp; ++k) {
            const size_t j = i - Bpp + k;
            lower[j] = uint8_t(
                lowerA[k] = uint8_t(lower[j] + paethPredictor(lowerA[k], upperA[k], lowerC[k])));
            lowerC[k] = upperA[k];
            const int b = above[i + k];
            upper[i + k] = uint8_t(
                upperA[k] = uint8_t(upper[i + k] + paethPredictor(upperA[k], b, upperC[k])));
            upperC[k] = b;
        }
    for (size_t k = 0; k < Bpp; ++k) {
        const size_t j = n - Bpp + k;
        lower[j] = uint8_t(lower[j] + paethPredictor(lowerA[k], upperA[k], lowerC[k]));
    }
}

// The general forms, for a row that is not whole pixels (never in a valid image's rows).
void subBytes(uint8_t* row, size_t n, size_t bpp)
{
    for (size_t i = bpp; i < n; ++i)
        row[i] = uint8_t(row[i] + row[i - bpp]);
}

void averageBytes(uint8_t* row, const uint8_t* above, size_t n, size_t bpp)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0;
        row[i] = uint8_t(row[i] + ((left + above[i]) >> 1));
    }
}

void paethBytes(uint8_t* row, const uint8_t* above, size_t n, size_t bpp)
{
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int c = i >= bpp ? above[i - bpp] : 0;
        row[i] = uint8_t(row[i] + paethPredictor(a, above[i], c));
    }
}

// The vector forms, one pixel (3, 4, 6 or 8 bytes) per step in 16-bit lanes: each pixel depends
// on the one before it, so the lanes are its bytes. Pixels are loaded and stored through memcpy
// of their own size, never past the row.
template <size_t Bpp> __m128i loadPixel(const uint8_t* p)
{
    // Whole words read into registers: a partial copy into a wider variable would go through
    // memory and stall each pixel on the store before it.
    uint64_t v = 0;
    if constexpr (Bpp == 3) {
        uint16_t low = 0;
        std::memcpy(&low, p, 2);
        v = low | uint64_t(p[2]) << 16;
    } else if constexpr (Bpp == 4) {
        uint32_t word = 0;
        std::memcpy(&word, p, 4);
        v = word;
    } else if constexpr (Bpp == 6) {
        uint32_t low = 0;
        uint16_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 2);
        v = low | uint64_t(high) << 32;
    } else {
        static_assert(Bpp == 8);
        std::memcpy(&v, p, 8);
    }
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(v)), _mm_setzero_si128());
}

template <size_t Bpp> void storePixel(uint8_t* p, __m128i lanes)
{
    const uint64_t v = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
    if constexpr (Bpp == 3) {
        const uint16_t low = uint16_t(v);
        std::memcpy(p, &low, 2);
        p[2] = uint8_t(v >> 16);
    } else if constexpr (Bpp == 4) {
        const uint32_t word = uint32_t(v);
        std::memcpy(p, &word, 4);
    } else if constexpr (Bpp == 6) {
        const uint32_t low = uint32_t(v);
        const uint16_t high = uint16_t(v >> 32);
        std::memcpy(p, &low, 4);
        std::memcpy(p + 4, &high, 2);
    } else {
        std::memcpy(p, &v, 8);
    }
}

// `yes` where `mask` is set, `no` elsewhere.
__m128i select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// x + predictor, kept to 8 bits in each lane.
__m128i addBytes(__m128i x, __m128i predictor)
{
    return _mm_and_si128(_mm_add_epi16(x, predictor), _mm_set1_epi16(0xFF));
}

template <size_t Bpp> void subPixels(uint8_t* row, size_t n)
{
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        a = addBytes(loadPixel<Bpp>(row + i), a);
        storePixel<Bpp>(row + i, a);
    }
}

template <size_t Bpp> void averagePixels(uint8_t* row, const uint8_t* above, size_t n)
{
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i b = loadPixel<Bpp>(above + i);
        a = addBytes(loadPixel<Bpp>(row + i), _mm_srli_epi16(_mm_add_epi16(a, b), 1));
        storePixel<Bpp>(row + i, a);
    }
}

// One pixel un-filtered by the Paeth predictor from its left (a), upper (b) and upper-left (c)
// neighbours, in the form that keeps the chain from one pixel to the next short (the value the
// definition's distances give, ties included): with t = 3c - a - b, the smaller of a and b when
// the larger is at most t, else the larger when t is at most the smaller, else c.
inline __m128i paethPixel(__m128i x, __m128i a, __m128i b, __m128i c)
{
    // What depends on b and c alone is ready before `a` is.
    const __m128i threeCMinusB = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(c, c), c), b);
    // A saturating subtraction (it never saturates here: -510..765) that the compiler cannot
    // reassociate into a longer chain after `a`, as it does with a plain one.
    const __m128i threshold = _mm_subs_epi16(threeCMinusB, a);
    const __m128i low = _mm_min_epi16(a, b), high = _mm_max_epi16(a, b);
    const __m128i lowOrC = select(_mm_cmpgt_epi16(high, threshold), c, low);
    return addBytes(x, select(_mm_cmpgt_epi16(threshold, low), lowOrC, high));
}

template <size_t Bpp> void paethPixels(uint8_t* row, const uint8_t* above, size_t n)
{
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i b = loadPixel<Bpp>(above + i);
        a = paethPixel(loadPixel<Bpp>(row + i), a, b, c);
        storePixel<Bpp>(row + i, a);
        c = b;
    }
}

// Two consecutive Paeth rows at once, a pixel apart: pixel i of the upper row and pixel i - 1 of
// the lower, whose neighbours are all known by then. Each pixel waits for the one before it in its
// row, so one row alone runs at the speed of that chain; two rows run two chains side by side.
template <size_t Bpp>
void paethPixelPair(uint8_t* upper, uint8_t* lower, const uint8_t* above, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    // Upper row: its last pixel (a) and the one above it (c). Lower row: the same two.
    __m128i upperA = paethPixel(loadPixel<Bpp>(upper), zero, loadPixel<Bpp>(above), zero);
    storePixel<Bpp>(upper, upperA);
    __m128i upperC = loadPixel<Bpp>(above);
    __m128i lowerA = zero, lowerC = zero;
    for (size_t i = Bpp; i < n; i += Bpp) {
        // Lower pixel i - 1: above it is upper pixel i - 1, just finished.
        lowerA = paethPixel(loadPixel<Bpp>(lower + i - Bpp), lowerA, upperA, lowerC);
        storePixel<Bpp>(lower + i - Bpp, lowerA);
        lowerC = upperA;
        const __m128i b = loadPixel<Bpp>(above + i);
        upperA = paethPixel(loadPixel<Bpp>(upper + i), upperA, b, upperC);
        storePixel<Bpp>(upper + i, upperA);
        upperC = b;
    }
    storePixel<Bpp>(lower + n - Bpp,
                    paethPixel(loadPixel<Bpp>(lower + n - Bpp), lowerA, upperA, lowerC));
}

// Three consecutive Paeth rows at once, each a pixel behind the one above it (as the pair above):
// three chains side by side, for rows of at least two pixels.
template <size_t Bpp>
void paethPixelTriple(uint8_t* r0, uint8_t* r1, uint8_t* r2, const uint8_t* above, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    // Each row's last pixel (a) and the pixel above its left neighbour (c).
    __m128i c0 = loadPixel<Bpp>(above);
    __m128i a0 = paethPixel(loadPixel<Bpp>(r0), zero, c0, zero);
    storePixel<Bpp>(r0, a0);
    __m128i a1 = paethPixel(loadPixel<Bpp>(r1), zero, a0, zero);
    storePixel<Bpp>(r1, a1);
    __m128i c1 = a0;
    {
        const __m128i b = loadPixel<Bpp>(above + Bpp);
        a0 = paethPixel(loadPixel<Bpp>(r0 + Bpp), a0, b, c0);
        storePixel<Bpp>(r0 + Bpp, a0);
        c0 = b;
    }
    __m128i a2 = zero, c2 = zero;
    // Each row uses the row above's pixel before that row moves on.
    for (size_t i = 2 * Bpp; i < n; i += Bpp) {
        a2 = paethPixel(loadPixel<Bpp>(r2 + i - 2 * Bpp), a2, a1, c2);
        storePixel<Bpp>(r2 + i - 2 * Bpp, a2);
        c2 = a1;
        a1 = paethPixel(loadPixel<Bpp>(r1 + i - Bpp), a1, a0, c1);
        storePixel<Bpp>(r1 + i - Bpp, a1);
        c1 = a0;
        const __m128i b = loadPixel<Bpp>(above + i);
        a0 = paethPixel(loadPixel<Bpp>(r0 + i), a0, b, c0);
        storePixel<Bpp>(r0 + i, a0);
        c0 = b;
    }
    a2 = paethPixel(loadPixel<Bpp>(r2 + n - 2 * Bpp), a2, a1, c2);
    storePixel<Bpp>(r2 + n - 2 * Bpp, a2);
    c2 = a1;
    a1 = paethPixel(loadPixel<Bpp>(r1 + n - Bpp), a1, a0, c1);
    storePixel<Bpp>(r1 + n - Bpp, a1);
    storePixel<Bpp>(r2 + n - Bpp, paethPixel(loadPixel<Bpp>(r2 + n - Bpp), a2, a1, c2));
}

// The filter (sub, average or Paeth) with the pixel size as a constant: 1 or 2 bytes in scalar
// form, 3, 4, 6 or 8 in vector form.
template <size_t Bpp>
void unfilterPixels(uint8_t filter, uint8_t* row, const uint8_t* above, size_t n)
{
    if constexpr (Bpp <= 2) {
        if (filter == kSub)
            subScalar<Bpp>(row, n);
        else if (filter == kAverage)
            averageScalar<Bpp>(row, above, n);
        else
            paethScalar<Bpp>(row, above, n);
    } else {
        if (filter == kSub)
            subPixels<Bpp>(row, n);
        else if (filter == kAverage)
            averagePixels<Bpp>(row, above, n);
        else
            paethPixels<Bpp>(row, above, n);
    }
}

template <size_t Bpp>
void unfilterPaethPair(uint8_t* upper, uint8_t* lower, const uint8_t* above, size_t n)
{
    if constexpr (Bpp <= 2)
        paethScalarPair<Bpp>(upper, lower, above, n);
    else
        paethPixelPair<Bpp>(upper, lower, above, n);
}

// Calls `run` with the pixel size as a constant; false for a size without its own forms, or a
// row that is not whole pixels.
template <typename Run> bool withPixelSize(size_t bpp, size_t n, Run run)
{
    if (n % bpp != 0)
        return false;
    switch (bpp) {
    case 1:
        run(std::integral_constant<size_t, 1>());
        return true;
    case 2:
        run(std::integral_constant<size_t, 2>());
        return true;
    case 3:
        run(std::integral_constant<size_t, 3>());
        return true;
    case 4:
        run(std::integral_constant<size_t, 4>());
        return true;
    case 6:
        run(std::integral_constant<size_t, 6>());
        return true;
    case 8:
        run(std::integral_constant<size_t, 8>());
        return true;
    default:
        return false;
    }
}

} // namespace

bool unfilterRow(uint8_t filter, std::span<uint8_t> row, std::span<const uint8_t> previous,
                 size_t bpp)
{
    uint8_t* const p = row.data();
    const uint8_t* const above = previous.data();
    const size_t n = row.size();
    if (filter > kPaeth)
        return false;
    if (filter == kNone)
        return true;
    if (filter == kUp) {
        upBytes(p, above, n);
        return true;
    }
    if (withPixelSize(bpp, n, [&](auto size) { unfilterPixels<size()>(filter, p, above, n); }))
        return true;
    if (filter == kSub)
        subBytes(p, n, bpp);
    else if (filter == kAverage)
        averageBytes(p, above, n, bpp);
    else
        paethBytes(p, above, n, bpp);
    return true;
}

bool unfilterRows(std::span<uint8_t> rows, std::span<const uint8_t> previous, size_t bpp)
{
    const size_t n = previous.size(), stride = n + 1;
    const uint8_t* above = previous.data();
    for (size_t at = 0; at + stride <= rows.size();) {
        uint8_t* const row = rows.data() + at;
        const size_t left = (rows.size() - at) / stride;
        const auto paeth = [&](size_t k) { return k < left && row[k * stride] == kPaeth; };
        if (n > 0 && paeth(0) && paeth(1)) {
            uint8_t* const second = row + stride + 1;
            // Three Paeth rows as three chains where the pixels are vectors and the rows have
            // two of them (but four as two pairs, not three and one alone); otherwise two as a
            // pair.
            if (paeth(2) && !(paeth(3) && !paeth(4)) && bpp >= 3 && n >= 2 * bpp
                && withPixelSize(bpp, n, [&](auto size) {
                       if constexpr (size() >= 3)
                           paethPixelTriple<size()>(row + 1, second, second + stride, above, n);
                   })) {
                above = second + stride;
                at += 3 * stride;
                continue;
            }
            if (withPixelSize(bpp, n, [&](auto size) {
                    unfilterPaethPair<size()>(row + 1, second, above, n);
                })) {
                above = second;
                at += 2 * stride;
                continue;
            }
        }
        if (!unfilterRow(row[0], std::span(row + 1, n), std::span(above, n), bpp))
            return false;
        above = row + 1;
        at += stride;
    }
    return true;
}

} // namespace glyph
