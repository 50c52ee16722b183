#include "platform/shell/formats/ImageChoice.h"

#include <algorithm>
#include <tuple>

namespace glyph {

std::vector<size_t> rankImages(std::span<const std::optional<ImageInfo>> images, int wanted)
{
    // The sort key: exact size first, then larger ones from the nearest, then smaller ones from
    // the largest; deeper colour before shallower; the stable sort keeps directory order on ties.
    auto key = [wanted](const ImageInfo& image) {
        const int side = std::max(image.width, image.height);
        const int band = side == wanted ? 0 : side > wanted ? 1 : 2;
        const int distance = side > wanted ? side - wanted : wanted - side;
        return std::make_tuple(band, distance, -image.bpp);
    };
    std::vector<size_t> order;
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i])
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(*images[a]) < key(*images[b]); });
    return order;
}

} // namespace glyph
