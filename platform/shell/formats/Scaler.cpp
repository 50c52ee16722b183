/*
 * Resamples 32-bit premultiplied images in two separable passes and centres the result on a square
 * canvas. Each axis is first turned into a table of weighted source indices, and the same two
 * tables serve the whole image, so the inner loops only multiply and add. The channels stay
 * doubles from unpacking to the final packing, so rounding happens once per target pixel. The
 * square fit works out a placement, scales to its size and copies the rows in at its offset.
 */
#include "platform/shell/formats/Scaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace glyph {

namespace {

// The source pixels that make up one target pixel along one axis, with their weights (sum 1).
struct Tap {
    int index;
    double weight;
};
using Taps = std::vector<std::vector<Tap>>;

// Area coverage when shrinking (or keeping the size), bilinear between centres when growing.
Taps axisTaps(int from, int to)
{
    Taps taps(static_cast<size_t>(to));
    const double ratio = double(from) / double(to);
    for (int t = 0; t < to; ++t) {
        auto& list = taps[size_t(t)];
        if (to <= from) {
            // Each weight is the covered length divided by the ratio. Shrinking 3 to 2 gives a
            // ratio of 1.5: target 0 takes 2/3 of pixel 0 and 1/3 of pixel 1.
            const double begin = t * ratio, end = (t + 1) * ratio;
            for (int s = int(begin); s < from && s < end; ++s) {
                const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
                if (covered > 0)
                    list.push_back({s, covered / ratio});
            }
        } else {
            // Centres sit at half positions, hence the shift by 0.5 both ways; the clamp repeats
            // the edge pixel. Growing 2 to 4, target 1 has its centre at 0.25 and mixes 0.75 of
            // pixel 0 with 0.25 of pixel 1.
            const double centre = std::clamp((t + 0.5) * ratio - 0.5, 0.0, double(from - 1));
            const int left = int(centre);
            const double fraction = centre - left;
            list.push_back({left, 1 - fraction});
            if (fraction > 0 && left + 1 < from)
                list.push_back({left + 1, fraction});
        }
    }
    return taps;
}

// Unrounded premultiplied channels in the order a, r, g, b.
using Channels = std::array<double, 4>;

uint32_t pack(const Channels& c)
{
    // Alpha is shifted in first and so ends in the top byte.
    uint32_t out = 0;
    for (double v : c)
        out = out << 8 | uint32_t(std::clamp(std::lround(v), 0L, 255L));
    return out;
}

} // namespace

ArgbPixels scalePremultiplied(const ArgbPixels& source, int width, int height)
{
    ArgbPixels target;
    target.width = std::max(width, 1);
    target.height = std::max(height, 1);
    target.pixels.assign(size_t(target.width) * size_t(target.height), 0);
    if (source.width < 1 || source.height < 1)
        return target;
    // Equal sizes return the pixels unchanged, without a trip through the weights.
    if (source.width == target.width && source.height == target.height)
        return source;

    // Columns first (source rows x target columns, kept unrounded), then rows.
    const Taps across = axisTaps(source.width, target.width);
    const Taps down = axisTaps(source.height, target.height);
    const size_t targetWidth = size_t(target.width);
    std::vector<Channels> rows(size_t(source.height) * targetWidth);
    std::vector<Channels> line(size_t(source.width));
    for (int y = 0; y < source.height; ++y) {
        const uint32_t* in = source.pixels.data() + size_t(y) * size_t(source.width);
        for (size_t x = 0; x < line.size(); ++x)
            line[x] = {double(in[x] >> 24), double((in[x] >> 16) & 0xFF),
                       double((in[x] >> 8) & 0xFF), double(in[x] & 0xFF)};
        Channels* out = rows.data() + size_t(y) * targetWidth;
        for (size_t x = 0; x < targetWidth; ++x) {
            Channels sum{};
            for (const Tap& tap : across[x]) {
                const Channels& c = line[size_t(tap.index)];
                for (size_t i = 0; i < 4; ++i)
                    sum[i] += c[i] * tap.weight;
            }
            out[x] = sum;
        }
    }
    std::vector<Channels> sums(targetWidth);
    for (int y = 0; y < target.height; ++y) {
        // One buffer serves all target rows, so it must be zero before the taps add to it.
        std::fill(sums.begin(), sums.end(), Channels{});
        for (const Tap& tap : down[size_t(y)]) {
            const Channels* in = rows.data() + size_t(tap.index) * targetWidth;
            for (size_t x = 0; x < targetWidth; ++x)
                for (size_t i = 0; i < 4; ++i)
                    sums[x][i] += in[x][i] * tap.weight;
        }
        // Rounding is monotonic, so no colour ends above its alpha.
        uint32_t* out = target.pixels.data() + size_t(y) * targetWidth;
        for (size_t x = 0; x < targetWidth; ++x)
            out[x] = pack(sums[x]);
    }
    return target;
}

FitPlacement fitPlacement(int width, int height, int size)
{
    // The 1 keeps the division below defined when both sides are zero.
    const int64_t longer = std::max({width, height, 1});
    const auto side = [&](int length) {
        // Adding half the divisor rounds to nearest: 100 x 30 into 16 gives a height of 530 / 100
        // = 5, which leaves 5 rows above and 6 below. The product is 64-bit so that large sizes do
        // not overflow.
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
    size = std::max(size, 1);
    ArgbPixels canvas;
    canvas.width = canvas.height = size;
    canvas.pixels.assign(size_t(size) * size_t(size), 0);
    if (premultiplied.width < 1 || premultiplied.height < 1)
        return canvas;

    const FitPlacement place = fitPlacement(premultiplied.width, premultiplied.height, size);
    const ArgbPixels scaled = scalePremultiplied(premultiplied, place.width, place.height);
    // Neither side of the placement exceeds the canvas, so each row fits at its offset.
    for (int y = 0; y < scaled.height; ++y)
        std::copy_n(scaled.pixels.begin() + ptrdiff_t(y) * scaled.width, scaled.width,
                    canvas.pixels.begin() + ptrdiff_t(place.top + y) * size + place.left);
    return canvas;
}

} // namespace glyph
