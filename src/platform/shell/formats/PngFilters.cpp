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
    for (size_t i = 0; i < n; ++i)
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

__m128i absolute(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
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

template <size_t Bpp> void paethPixels(uint8_t* row, const uint8_t* above, size_t n)
{
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i b = loadPixel<Bpp>(above + i);
        const __m128i toA = _mm_sub_epi16(b, c), toB = _mm_sub_epi16(a, c);
        const __m128i pa = absolute(toA), pb = absolute(toB);
        const __m128i pc = absolute(_mm_add_epi16(toA, toB));
        const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        // a where pa is the smallest, else b where pb is, else c: the order of the ties.
        const __m128i byB = select(_mm_cmpeq_epi16(pb, smallest), b, c);
        const __m128i predictor = select(_mm_cmpeq_epi16(pa, smallest), a, byB);
        a = addBytes(loadPixel<Bpp>(row + i), predictor);
        storePixel<Bpp>(row + i, a);
        c = b;
    }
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

} // namespace glyph
