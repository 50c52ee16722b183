#include "platform/shell/formats/ImageChoice.h"

#include <algorithm>
#include <tuple>

namespace glyph {

std::vector<size_t> rankImages(std::span<const std::optional<ImageInfo>> images, int wanted)
{
    // The sort key, made once per image: exact size first, then larger ones from the nearest,
    // then smaller ones from the largest; deeper colour before shallower; directory order on ties.
    std::vector<std::tuple<int, int, int, size_t>> keys;
    keys.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        if (!images[i])
            continue;
        const int side = std::max(images[i]->width, images[i]->height);
        const int band = side == wanted ? 0 : side > wanted ? 1 : 2;
        const int distance = side > wanted ? side - wanted : wanted - side;
        keys.emplace_back(band, distance, -images[i]->bpp, i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys)
        order.push_back(std::get<3>(key));
    return order;
}

} // namespace glyph
