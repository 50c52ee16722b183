#include "tools/extract/Thumbnail.h"

#include "platform/shell/formats/Scaler.h"

#include <algorithm>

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
    // The part of the square that render() filled.
    const glyph::FitPlacement place =
        glyph::fitPlacement(rendered.source->width, rendered.source->height, rendered.image.width());
    return rendered.image.copy(place.left, place.top, place.width, place.height);
}
