#include "tools/extract/Thumbnail.h"

#include <QRect>

#include <algorithm>
#include <cstdint>

namespace {

// Where render() puts `image` when it fits it into a side x side square: scaled to touch two edges
// and centred, with the same rounding.
QRect placement(const glyph::ChosenImage& image, int side)
{
    const int64_t longer = std::max({image.width, image.height, 1});
    const int width = int(std::max<int64_t>(1, (image.width * int64_t(side) + longer / 2) / longer));
    const int height = int(std::max<int64_t>(1, (image.height * int64_t(side) + longer / 2) / longer));
    return QRect((side - width) / 2, (side - height) / 2, width, height);
}

} // namespace

int thumbnailSide(const glyph::ChosenImage& image, int size)
{
    const int longer = std::max({image.width, image.height, 1});
    return std::min(size, 2 * longer);
}

std::optional<QImage> renderThumbnail(const glyph::IconFile& file, int size)
{
    if (file.iconCount() == 0)
        return std::nullopt;
    glyph::IconImages images = file.images(0);
    // The program's own choice for `size`: the exact size, else the nearest larger image (scaled
    // down), else the largest. Rendering at the capped side picks that same image again.
    const auto chosen = images.chosen(size);
    if (!chosen)
        return std::nullopt;
    const glyph::RenderedIcon rendered = images.render(thumbnailSide(*chosen, size));
    if (!rendered.source)
        return std::nullopt;
    return rendered.image.copy(placement(*rendered.source, rendered.image.width()));
}
