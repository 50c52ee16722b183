#include "platform/shell/formats/Scaler.h"

#include "platform/shell/formats/Premultiply.h"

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

// The sums of the channels of `count` consecutive pixels, premultiplied first when `straight`
// (the rounding of premultiplyPixel), four pixels at a time: each pixel's channels in four 16-bit
// lanes (B, G, R, A), two pixels to a register, carried into wider sums every 256 pixels.
struct ChannelSums {
    uint64_t a = 0, r = 0, g = 0, b = 0;
};
ChannelSums sumPixels(const uint32_t* p, size_t count, bool straight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i half = _mm_set1_epi16(128);
    const auto premultiply = [&](__m128i lanes) {
        const __m128i alpha =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF); // each pixel's alpha
        const __m128i factor = _mm_or_si128(_mm_and_si128(alpha, colourLanes), alphaLanes);
        const __m128i product = _mm_mullo_epi16(lanes, factor);
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8);
    };
    ChannelSums sums;
    size_t i = 0;
    while (i + 4 <= count) {
        // A lane takes two pixels' channel a step: 64 steps, then both halves folded, hold at
        // most 256 x 255.
        __m128i lanes = zero;
        for (size_t steps = 0; steps < 64 && i + 4 <= count; ++steps, i += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i low = _mm_unpacklo_epi8(four, zero), high = _mm_unpackhi_epi8(four, zero);
            if (straight) {
                low = premultiply(low);
                high = premultiply(high);
            }
            lanes = _mm_add_epi16(lanes, _mm_add_epi16(low, high));
        }
        const __m128i folded = _mm_add_epi16(lanes, _mm_srli_si128(lanes, 8));
        const uint64_t v = uint64_t(_mm_cvtsi128_si64(folded)); // B, G, R, A from the low end
        sums.b += v & 0xFFFF;
        sums.g += (v >> 16) & 0xFFFF;
        sums.r += (v >> 32) & 0xFFFF;
        sums.a += v >> 48;
    }
    for (; i < count; ++i) {
        const uint32_t pixel = straight ? premultiplyPixel(p[i]) : p[i];
        sums.a += pixel >> 24;
        sums.r += (pixel >> 16) & 0xFF;
        sums.g += (pixel >> 8) & 0xFF;
        sums.b += pixel & 0xFF;
    }
    return sums;
}

// One source row scaled across, unrounded: four sums (a, r, g, b) per target column.
struct Line {
    int index = -1;
    std::vector<uint64_t> sums;
};

// `read` turns a stored pixel into the premultiplied one scaled (premultiplyPixel for straight
// images, so that no premultiplied copy of a large image is made); `straight` says which.
template <typename Read>
void scaleAcross(const uint32_t* in, Read read, bool straight, const Axis& across,
                 size_t targetWidth, Line& line)
{
    line.sums.assign(targetWidth * 4, 0);
    for (size_t x = 0; x < targetWidth; ++x) {
        // The whole pixels: consecutive, summed unweighted.
        const Axis::Run run = across.wholes[x];
        const ChannelSums whole =
            sumPixels(in + run.begin, size_t(std::max(run.end - run.begin, 0)), straight);
        uint64_t a = whole.a * across.whole, r = whole.r * across.whole;
        uint64_t g = whole.g * across.whole, b = whole.b * across.whole;
        for (size_t k = across.first[x]; k < across.first[x + 1]; ++k) {
            const uint32_t p = read(in[across.taps[k].index]);
            const uint64_t w = across.taps[k].weight;
            a += (p >> 24) * w;
            r += ((p >> 16) & 0xFF) * w;
            g += ((p >> 8) & 0xFF) * w;
            b += (p & 0xFF) * w;
        }
        uint64_t* out = &line.sums[x * 4];
        out[0] = a, out[1] = r, out[2] = g, out[3] = b;
    }
}

template <typename Read>
ArgbPixels scale(const ArgbPixels& source, Read read, bool straight, int width, int height)
{
    ArgbPixels target;
    target.width = std::max(width, 1);
    target.height = std::max(height, 1);
    target.pixels.assign(size_t(target.width) * size_t(target.height), 0);
    if (source.width < 1 || source.height < 1)
        return target;
    if (source.width == target.width && source.height == target.height) {
        std::transform(source.pixels.begin(), source.pixels.end(), target.pixels.begin(), read);
        return target;
    }

    // Columns first, then rows. Each target row needs a few source rows scaled across; the last two
    // are kept, since neighbouring target rows share their edge rows.
    const Axis across = axisTaps(source.width, target.width);
    const Axis down = axisTaps(source.height, target.height);
    const size_t targetWidth = size_t(target.width);
    const uint64_t total = across.total * down.total;
    std::array<Line, 2> lines;
    std::vector<uint64_t> sums(targetWidth * 4);
    for (int y = 0; y < target.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        down.forEach(size_t(y), [&](int row, uint64_t weight) {
            Line* line = lines[0].index == row   ? &lines[0]
                         : lines[1].index == row ? &lines[1]
                                                 : nullptr;
            if (!line) {
                line = lines[0].index < lines[1].index ? &lines[0] : &lines[1];
                scaleAcross(source.pixels.data() + size_t(row) * size_t(source.width), read,
                            straight, across, targetWidth, *line);
                line->index = row;
            }
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += line->sums[i] * weight;
        });
        // Rounded to nearest; rounding is monotonic, so no colour ends above its alpha.
        uint32_t* out = target.pixels.data() + size_t(y) * targetWidth;
        for (size_t x = 0; x < targetWidth; ++x) {
            uint32_t pixel = 0;
            for (size_t i = 0; i < 4; ++i)
                pixel = pixel << 8
                        | uint32_t(std::min<uint64_t>((sums[x * 4 + i] + total / 2) / total, 255));
            out[x] = pixel;
        }
    }
    return target;
}

// `source` scaled to its fitPlacement in a size x size square of transparency.
template <typename Read>
ArgbPixels fit(const ArgbPixels& source, Read read, bool straight, int size)
{
    size = std::max(size, 1);
    ArgbPixels canvas;
    canvas.width = canvas.height = size;
    canvas.pixels.assign(size_t(size) * size_t(size), 0);
    if (source.width < 1 || source.height < 1)
        return canvas;

    const FitPlacement place = fitPlacement(source.width, source.height, size);
    const ArgbPixels scaled = scale(source, read, straight, place.width, place.height);
    for (int y = 0; y < scaled.height; ++y)
        std::copy_n(scaled.pixels.begin() + ptrdiff_t(y) * scaled.width, scaled.width,
                    canvas.pixels.begin() + ptrdiff_t(place.top + y) * size + place.left);
    return canvas;
}

constexpr auto asStored = [](uint32_t pixel) { return pixel; };

} // namespace

ArgbPixels scalePremultiplied(const ArgbPixels& premultiplied, int width, int height)
{
    return scale(premultiplied, asStored, false, width, height);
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
    return fit(premultiplied, asStored, false, size);
}

ArgbPixels fitToSquare(const ArgbPixels& straight, int size)
{
    if (straight.width == size && straight.height == size)
        return straight;
    return unpremultiplied(fit(
        straight, [](uint32_t pixel) { return premultiplyPixel(pixel); }, true, size));
}

} // namespace glyph
