#include "platform/shell/formats/PngFilters.h"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

namespace glyph {
namespace {

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The scalar forms, for any pixel size.
void subBytes(uint8_t* row, size_t n, size_t bpp)
{
    for (size_t i = bpp; i < n; ++i)
        row[i] = uint8_t(row[i] + row[i - bpp]);
}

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

void averageBytes(uint8_t* row, const uint8_t* above, size_t n, size_t bpp)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0;
        row[i] = uint8_t(row[i] + ((left + above[i]) >> 1));
    }
}

uint8_t paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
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
    uint64_t v = 0;
    std::memcpy(&v, p, Bpp);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(v)), _mm_setzero_si128());
}

template <size_t Bpp> void storePixel(uint8_t* p, __m128i lanes)
{
    const uint64_t v = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
    std::memcpy(p, &v, Bpp);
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
    const __m128i threshold = _mm_sub_epi16(threeCMinusB, a);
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

// The filter with the pixel size as a constant: one of 3, 4, 6 or 8.
template <size_t Bpp>
void unfilterPixels(uint8_t filter, uint8_t* row, const uint8_t* above, size_t n)
{
    if (filter == kSub)
        subPixels<Bpp>(row, n);
    else if (filter == kAverage)
        averagePixels<Bpp>(row, above, n);
    else
        paethPixels<Bpp>(row, above, n);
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
    if (n % bpp == 0) {
        switch (bpp) {
        case 3:
            unfilterPixels<3>(filter, p, above, n);
            return true;
        case 4:
            unfilterPixels<4>(filter, p, above, n);
            return true;
        case 6:
            unfilterPixels<6>(filter, p, above, n);
            return true;
        case 8:
            unfilterPixels<8>(filter, p, above, n);
            return true;
        default:
            break;
        }
    }
    if (filter == kSub)
        subBytes(p, n, bpp);
    else if (filter == kAverage)
        averageBytes(p, above, n, bpp);
    else
        paethBytes(p, above, n, bpp);
    return true;
}

bool unfilterRows(uint8_t filter, std::span<uint8_t> row, uint8_t nextFilter,
                  std::span<uint8_t> next, std::span<const uint8_t> previous, size_t bpp)
{
    const size_t n = row.size();
    if (filter == kPaeth && nextFilter == kPaeth && n > 0 && n % bpp == 0) {
        switch (bpp) {
        case 3:
            paethPixelPair<3>(row.data(), next.data(), previous.data(), n);
            return true;
        case 4:
            paethPixelPair<4>(row.data(), next.data(), previous.data(), n);
            return true;
        case 6:
            paethPixelPair<6>(row.data(), next.data(), previous.data(), n);
            return true;
        case 8:
            paethPixelPair<8>(row.data(), next.data(), previous.data(), n);
            return true;
        default:
            break;
        }
    }
    return unfilterRow(filter, row, previous, bpp) && unfilterRow(nextFilter, next, row, bpp);
}

} // namespace glyph
