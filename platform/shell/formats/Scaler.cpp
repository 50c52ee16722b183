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
            const double begin = t * ratio, end = (t + 1) * ratio;
            for (int s = int(begin); s < from && s < end; ++s) {
                const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
                if (covered > 0)
                    list.push_back({s, covered / ratio});
            }
        } else {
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

using Channels = std::array<double, 4>; // a, r, g, b

Channels channels(uint32_t p)
{
    return {double(p >> 24), double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)};
}

uint32_t pack(const Channels& c)
{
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
    if (source.width == target.width && source.height == target.height)
        return source;

    // Columns first (source rows x target columns, kept unrounded), then rows.
    const Taps across = axisTaps(source.width, target.width);
    const Taps down = axisTaps(source.height, target.height);
    std::vector<Channels> rows(size_t(source.height) * size_t(target.width));
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            Channels sum{};
            for (const Tap& tap : across[size_t(x)]) {
                const Channels c = channels(source.at(tap.index, y));
                for (size_t i = 0; i < 4; ++i)
                    sum[i] += c[i] * tap.weight;
            }
            rows[size_t(y) * size_t(target.width) + size_t(x)] = sum;
        }
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            Channels sum{};
            for (const Tap& tap : down[size_t(y)]) {
                const Channels& c = rows[size_t(tap.index) * size_t(target.width) + size_t(x)];
                for (size_t i = 0; i < 4; ++i)
                    sum[i] += c[i] * tap.weight;
            }
            // Rounding is monotonic, so no colour ends above its alpha.
            target.pixels[size_t(y) * size_t(target.width) + size_t(x)] = pack(sum);
        }
    return target;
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
    size = std::max(size, 1);
    ArgbPixels canvas;
    canvas.width = canvas.height = size;
    canvas.pixels.assign(size_t(size) * size_t(size), 0);
    if (premultiplied.width < 1 || premultiplied.height < 1)
        return canvas;

    const FitPlacement place = fitPlacement(premultiplied.width, premultiplied.height, size);
    const ArgbPixels scaled = scalePremultiplied(premultiplied, place.width, place.height);
    for (int y = 0; y < scaled.height; ++y)
        std::copy_n(scaled.pixels.begin() + ptrdiff_t(y) * scaled.width, scaled.width,
                    canvas.pixels.begin() + ptrdiff_t(place.top + y) * size + place.left);
    return canvas;
}

} // namespace glyph
