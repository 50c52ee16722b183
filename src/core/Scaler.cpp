#include "core/Scaler.h"

#include "core/Premultiply.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <emmintrin.h>

namespace glyph {

namespace {

// The source pixels that make up the target pixels along one axis, with integer weights that sum
// to `total` for every target pixel: exact rational weights, so that whole ratios average exactly
// and no rounding builds up before the last step. When shrinking, the source pixels wholly inside
// a target pixel all weigh `whole` and are kept as one run, so that they are summed first and
// multiplied once; `taps` then holds only the partly covered pixels at the run's ends.
struct Axis {
    struct Tap {
        int index;
        uint64_t weight;
    };
    struct Run {
        int begin = 0, end = 0;
    };
    std::vector<Tap> taps;
    std::vector<size_t> first; // taps of target t: [first[t], first[t + 1])
    std::vector<Run> wholes;   // the run of target t (empty when growing)
    uint64_t total = 1;
    uint64_t whole = 0;

    // Calls visit(index, weight) for every source pixel of target t, in source order.
    template <typename Visit> void forEach(size_t t, Visit visit) const
    {
        size_t k = first[t];
        const size_t end = first[t + 1];
        for (; k < end && taps[k].index < wholes[t].begin; ++k)
            visit(taps[k].index, taps[k].weight);
        for (int s = wholes[t].begin; s < wholes[t].end; ++s)
            visit(s, whole);
        for (; k < end; ++k)
            visit(taps[k].index, taps[k].weight);
    }
};

// Area coverage when shrinking (or keeping the size): target t spans [t * from, (t + 1) * from)
// and source s spans [s * to, (s + 1) * to) in units of 1 / (from * to) of the axis, so each weight
// is the overlap in those units and they sum to `from`. Bilinear between pixel centres when
// growing: the centre of target t lies at ((2t + 1) * from - to) / (2 * to) in source pixels.
Axis axisTaps(int from, int to)
{
    Axis axis;
    axis.first.reserve(size_t(to) + 1);
    axis.wholes.resize(size_t(to));
    if (to <= from) {
        axis.total = uint64_t(from);
        axis.whole = uint64_t(to);
        for (int t = 0; t < to; ++t) {
            axis.first.push_back(axis.taps.size());
            const int64_t begin = int64_t(t) * from, end = begin + from;
            Axis::Run& run = axis.wholes[size_t(t)];
            run.begin = run.end = int(begin / to);
            for (int64_t s = begin / to; s < from && s * to < end; ++s) {
                const int64_t covered = std::min(end, (s + 1) * to) - std::max(begin, s * to);
                if (covered == to) {
                    if (run.begin == run.end)
                        run.begin = int(s);
                    run.end = int(s) + 1;
                } else if (covered > 0) {
                    axis.taps.push_back({int(s), uint64_t(covered)});
                }
            }
        }
    } else {
        const int64_t unit = 2 * int64_t(to);
        axis.total = uint64_t(unit);
        for (int t = 0; t < to; ++t) {
            axis.first.push_back(axis.taps.size());
            const int64_t centre =
                std::clamp((2 * int64_t(t) + 1) * from - to, int64_t(0), int64_t(from - 1) * unit);
            const int left = int(centre / unit);
            const int64_t fraction = centre % unit;
            axis.taps.push_back({left, uint64_t(unit - fraction)});
            if (fraction > 0)
                axis.taps.push_back({left + 1, uint64_t(fraction)});
        }
    }
    axis.first.push_back(axis.taps.size());
    return axis;
}

// A sum of weighted channels divided by the sum of the weights, rounded to nearest, without a
// hardware division per channel: the quotient comes from one multiplication by a 64-bit reciprocal
// (the rounded-up 2^64 / total), exact for every sum up to 2^64 / total. The scaler's sums stay
// below 256 x total, so totals up to 2^28 take the reciprocal and larger ones divide.
class RoundedDivision {
public:
    explicit RoundedDivision(uint64_t total)
        : total_(total),
          reciprocal_(total > 1 && total <= kLargestReciprocalTotal ? ~uint64_t(0) / total + 1 : 0)
    {
    }
    uint64_t operator()(uint64_t sum) const
    {
        const uint64_t rounded = sum + total_ / 2;
        if (reciprocal_ != 0)
            return uint64_t((unsigned __int128)rounded * reciprocal_ >> 64);
        return rounded / total_;
    }

private:
    static constexpr uint64_t kLargestReciprocalTotal = uint64_t(1) << 28;
    uint64_t total_;
    uint64_t reciprocal_;
};

// Two pixels' channels in the eight 16-bit lanes of a register (B, G, R, A from the low end),
// premultiplied first when `straight`, with the rounding of premultiplyPixel.
inline __m128i premultipliedLanes(__m128i lanes, bool straight)
{
    if (!straight)
        return lanes;
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
    const __m128i factor = _mm_or_si128(_mm_and_si128(alpha, colourLanes), alphaLanes);
    const __m128i product = _mm_mullo_epi16(lanes, factor);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), _mm_set1_epi16(128)), 8);
}

// Four pixels added to the 16-bit lane sums of the first two (`low`) and the last two (`high`),
// premultiplied first when `straight`. Opaque pixels are their own premultiplied form and
// transparent ones add nothing, so four of either kind skip the arithmetic.
template <bool straight> inline void addFour(__m128i four, __m128i& low, __m128i& high)
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (straight) {
        const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000));
        const __m128i alpha = _mm_and_si128(four, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) != 0xFFFF) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
                return;
            low = _mm_add_epi16(low, premultipliedLanes(_mm_unpacklo_epi8(four, zero), true));
            high = _mm_add_epi16(high, premultipliedLanes(_mm_unpackhi_epi8(four, zero), true));
            return;
        }
    }
    low = _mm_add_epi16(low, _mm_unpacklo_epi8(four, zero));
    high = _mm_add_epi16(high, _mm_unpackhi_epi8(four, zero));
}

// The sums down the source columns that one target row covers: for each source column of a strip,
// its four channels (B, G, R, A) summed over the covered rows, each row times its weight. Rows of
// one weight are summed eight columns at a time in 16-bit lanes, 256 rows at most, then widened and
// multiplied once.
class ColumnSums {
public:
    // The strip's columns [begin, end) of the source, all sums zero.
    void start(const ArgbPixels& source, bool straight, int begin, int end)
    {
        source_ = &source;
        straight_ = straight;
        begin_ = begin;
        width_ = size_t(end - begin);
        sums_.assign(width_ * 4, 0);
    }

    // Rows [first, last) of the source, each weighing `weight` (below 2^32).
    void addRows(int first, int last, uint64_t weight)
    {
        if (straight_)
            addRowsOf<true>(first, last, weight);
        else
            addRowsOf<false>(first, last, weight);
    }

    // Column x of the strip: four sums, B, G, R, A.
    const uint64_t* column(size_t x) const { return sums_.data() + x * 4; }

private:
    template <bool straight> void addRowsOf(int first, int last, uint64_t weight)
    {
        const size_t stride = size_t(source_->width);
        for (; first < last; first += 256) {
            const int rows = std::min(last - first, 256);
            const uint32_t* const top = source_->pixels.data() + size_t(first) * stride + begin_;
            size_t x = 0;
            for (; x + 8 <= width_; x += 8) {
                __m128i lanes[4] = {};
                const uint32_t* in = top + x;
                for (int row = 0; row < rows; ++row, in += stride) {
                    addFour<straight>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                      lanes[0], lanes[1]);
                    addFour<straight>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4)),
                                      lanes[2], lanes[3]);
                }
                for (size_t pair = 0; pair < 4; ++pair)
                    addWidened(x + pair * 2, lanes[pair], weight);
            }
            for (; x < width_; x += 2) {
                const bool two = x + 1 < width_;
                __m128i lanes = _mm_setzero_si128();
                const uint32_t* in = top + x;
                for (int row = 0; row < rows; ++row, in += stride) {
                    const __m128i pixels =
                        two ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in))
                            : _mm_cvtsi32_si128(int(*in));
                    lanes = _mm_add_epi16(
                        lanes, premultipliedLanes(_mm_unpacklo_epi8(pixels, _mm_setzero_si128()),
                                                  straight));
                }
                addWidened(x, lanes, weight);
            }
        }
    }

    // The 16-bit sums of columns x and x + 1 (when inside the strip) times `weight` into the 64-bit
    // ones.
    void addWidened(size_t x, __m128i lanes, uint64_t weight)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i factor = _mm_set1_epi64x(int64_t(weight));
        const auto add = [&](uint64_t* sums, __m128i four32) {
            __m128i* out = reinterpret_cast<__m128i*>(sums);
            const __m128i lowPair = _mm_mul_epu32(_mm_unpacklo_epi32(four32, zero), factor);
            const __m128i highPair = _mm_mul_epu32(_mm_unpackhi_epi32(four32, zero), factor);
            _mm_storeu_si128(out, _mm_add_epi64(_mm_loadu_si128(out), lowPair));
            _mm_storeu_si128(out + 1, _mm_add_epi64(_mm_loadu_si128(out + 1), highPair));
        };
        add(sums_.data() + x * 4, _mm_unpacklo_epi16(lanes, zero));
        if (x + 1 < width_)
            add(sums_.data() + x * 4 + 4, _mm_unpackhi_epi16(lanes, zero));
    }

    const ArgbPixels* source_ = nullptr;
    bool straight_ = false;
    int begin_ = 0;
    size_t width_ = 0;
    std::vector<uint64_t> sums_;
};

// Source columns are taken a strip at a time, so that a very wide image needs no buffers its width.
constexpr int kStripColumns = 1024;

// `source` (premultiplied, or straight and premultiplied as it is read) scaled to width x height,
// premultiplied. Rows first, then columns: each target row sums its source rows down every column
// of a strip, then each target column sums its columns of that strip across.
ArgbPixels scale(const ArgbPixels& source, bool straight, int width, int height)
{
    ArgbPixels target;
    target.width = std::max(width, 1);
    target.height = std::max(height, 1);
    target.pixels.assign(size_t(target.width) * size_t(target.height), 0);
    if (source.width < 1 || source.height < 1)
        return target;
    if (source.width == target.width && source.height == target.height) {
        if (straight)
            std::transform(source.pixels.begin(), source.pixels.end(), target.pixels.begin(),
                           premultiplyPixel);
        else
            target.pixels = source.pixels;
        return target;
    }

    const Axis across = axisTaps(source.width, target.width);
    const Axis down = axisTaps(source.height, target.height);
    const size_t targetWidth = size_t(target.width);
    const RoundedDivision divide(across.total * down.total);

    // The source columns each target column reads: [spanBegin, spanEnd).
    std::vector<int> spanBegin(targetWidth), spanEnd(targetWidth);
    for (size_t x = 0; x < targetWidth; ++x) {
        int begin = INT32_MAX, end = 0;
        across.forEach(x, [&](int column, uint64_t) {
            begin = std::min(begin, column);
            end = std::max(end, column + 1);
        });
        spanBegin[x] = begin;
        spanEnd[x] = end;
    }

    ColumnSums columns;
    std::vector<uint64_t> sums(targetWidth * 4);
    for (int y = 0; y < target.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        size_t firstX = 0;
        for (int strip = 0; strip < source.width; strip += kStripColumns) {
            const int stripEnd = std::min(source.width, strip + kStripColumns);
            columns.start(source, straight, strip, stripEnd);
            const Axis::Run rows = down.wholes[size_t(y)];
            columns.addRows(rows.begin, rows.end, down.whole);
            for (size_t k = down.first[size_t(y)]; k < down.first[size_t(y) + 1]; ++k)
                columns.addRows(down.taps[k].index, down.taps[k].index + 1, down.taps[k].weight);

            while (firstX < targetWidth && spanEnd[firstX] <= strip)
                ++firstX;
            for (size_t x = firstX; x < targetWidth && spanBegin[x] < stripEnd; ++x) {
                uint64_t* sum = sums.data() + x * 4;
                const Axis::Run run = across.wholes[x];
                const int runBegin = std::max(run.begin, strip);
                const int runEnd = std::min(run.end, stripEnd);
                if (runBegin < runEnd) {
                    __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
                    for (int c = runBegin; c < runEnd; ++c) {
                        const auto* column =
                            reinterpret_cast<const __m128i*>(columns.column(size_t(c - strip)));
                        low = _mm_add_epi64(low, _mm_loadu_si128(column));
                        high = _mm_add_epi64(high, _mm_loadu_si128(column + 1));
                    }
                    alignas(16) uint64_t whole[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(whole), low);
                    _mm_store_si128(reinterpret_cast<__m128i*>(whole + 2), high);
                    for (int i = 0; i < 4; ++i)
                        sum[i] += whole[i] * across.whole;
                }
                for (size_t k = across.first[x]; k < across.first[x + 1]; ++k) {
                    const int c = across.taps[k].index;
                    if (c < strip || c >= stripEnd)
                        continue;
                    const uint64_t* column = columns.column(size_t(c - strip));
                    for (int i = 0; i < 4; ++i)
                        sum[i] += column[i] * across.taps[k].weight;
                }
            }
        }
        // Rounded to nearest; rounding is monotonic, so no colour ends above its alpha.
        uint32_t* out = target.pixels.data() + size_t(y) * targetWidth;
        for (size_t x = 0; x < targetWidth; ++x) {
            uint32_t pixel = 0;
            for (int i = 3; i >= 0; --i)
                pixel = pixel << 8 | uint32_t(std::min<uint64_t>(divide(sums[x * 4 + i]), 255));
            out[x] = pixel;
        }
    }
    return target;
}

// `source` scaled to its fitPlacement in a size x size square of transparency.
ArgbPixels fit(const ArgbPixels& source, bool straight, int size)
{
    size = std::max(size, 1);
    ArgbPixels canvas;
    canvas.width = canvas.height = size;
    canvas.pixels.assign(size_t(size) * size_t(size), 0);
    if (source.width < 1 || source.height < 1)
        return canvas;

    const FitPlacement place = fitPlacement(source.width, source.height, size);
    const ArgbPixels scaled = scale(source, straight, place.width, place.height);
    for (int y = 0; y < scaled.height; ++y)
        std::copy_n(scaled.pixels.begin() + ptrdiff_t(y) * scaled.width, scaled.width,
                    canvas.pixels.begin() + ptrdiff_t(place.top + y) * size + place.left);
    return canvas;
}

} // namespace

ArgbPixels scalePremultiplied(const ArgbPixels& premultiplied, int width, int height)
{
    return scale(premultiplied, false, width, height);
}

FitPlacement fitPlacement(int width, int height, int size)
{
    const int64_t longer = std::max({width, height, 1});
    const auto side = [&](int length) {
        return int(std::max<int64_t>(1, (length * int64_t(size) + longer / 2) / longer));
    };
    FitPlacement place;
    place.width = side(width);
    place.height = side(height);
    place.left = (size - place.width) / 2;
    place.top = (size - place.height) / 2;
    return place;
}

ArgbPixels fitPremultipliedToSquare(const ArgbPixels& premultiplied, int size)
{
    return fit(premultiplied, false, size);
}

ArgbPixels fitToSquare(const ArgbPixels& straight, int size)
{
    if (straight.width == size && straight.height == size)
        return straight;
    return unpremultiplied(fit(straight, true, size));
}

} // namespace glyph
