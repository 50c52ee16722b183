#pragma once
// The thumbnail of a file (glyphbrowser-extract --thumbnail): its first icon, drawn from the image
// Glyphbrowser would show at the wanted size, in the image's own aspect.

#include "core/ArgbPixels.h"
#include "core/IconFile.h"

#include <optional>

namespace glyph {

// The longer side of a thumbnail of `image` for a wanted `size`: `size`, but no more than twice the
// image's longer side (a small icon blown up further only looks blurred).
int thumbnailSide(const glyph::ChosenImage& image, int size);

// The thumbnail at most `size` pixels on its longer side; nullopt when the file has no icon or none
// of its first icon's images decodes.
std::optional<glyph::ArgbPixels> renderThumbnail(const glyph::IconFile& file, int size);

} // namespace glyph
