#include "core/ImageChoice.h"

#include <algorithm>
#include <cstdint>

namespace glyph {

std::vector<size_t> rankImages(std::span<const std::optional<ImageInfo>> images, int wanted)
{
    // The sort key, made once per image and packed into one integer: exact size first, then
    // larger ones from the nearest, then smaller ones from the largest; deeper colour before
    // shallower; directory order on ties (the index, in the lowest 22 bits: a group lists at most
    // a few hundred images).
    std::vector<uint64_t> keys;
    keys.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        if (!images[i])
            continue;
        const int side = std::max(images[i]->width, images[i]->height);
        const uint64_t band = side == wanted ? 0 : side > wanted ? 1 : 2;
        const uint64_t distance = uint64_t(side > wanted ? side - wanted : wanted - side);
        const uint64_t shallowness = uint64_t(255 - std::clamp(images[i]->bpp, 0, 255));
        keys.push_back(band << 62 | (distance & 0xFFFFFFFF) << 30 | shallowness << 22
                       | uint64_t(i));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const uint64_t key : keys)
        order.push_back(size_t(key & 0x3FFFFF));
    return order;
}

std::vector<size_t> rankLargestFirst(std::span<const std::optional<ImageInfo>> images)
{
    std::vector<size_t> order;
    order.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i])
            order.push_back(i);
    const auto area = [&](size_t i) {
        return uint64_t(std::max(images[i]->width, 0)) * uint64_t(std::max(images[i]->height, 0));
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (area(a) != area(b))
            return area(a) > area(b);
        return images[a]->bpp > images[b]->bpp;
    });
    return order;
}

} // namespace glyph
