#include "tools/extract/Thumbnail.h"

#include "core/Scaler.h"

#include <algorithm>

namespace glyph {

int thumbnailSide(const glyph::ChosenImage& image, int size)
{
    const int longer = std::max({image.width, image.height, 1});
    return std::min(size, 2 * longer);
}

std::optional<glyph::ArgbPixels> renderThumbnail(const glyph::IconFile& file, int size)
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
    const glyph::ArgbPixels& square = *rendered.image;
    const glyph::FitPlacement place =
        glyph::fitPlacement(rendered.source->width, rendered.source->height, square.width);
    glyph::ArgbPixels thumbnail{place.width, place.height, {}};
    thumbnail.pixels.reserve(size_t(place.width) * size_t(place.height));
    for (int y = place.top; y < place.top + place.height; ++y) {
        const auto row = square.pixels.begin() + ptrdiff_t(y) * square.width + place.left;
        thumbnail.pixels.insert(thumbnail.pixels.end(), row, row + place.width);
    }
    return thumbnail;
}

} // namespace glyph
