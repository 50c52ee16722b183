#pragma once
// Which image of an icon to show at a wanted size.
//
// An image's size for this choice is the longer of its sides (the side it is drawn at once fitted
// into the wanted square). The first choice is the exact size, else the nearest larger, else the
// largest; among images of the same size the deepest colour; on a tie the first in the directory.

#include "core/ImageProbe.h"

#include <optional>
#include <span>
#include <vector>

namespace glyph {

// The indexes of the usable images (those probed), best first for `wanted`: the first is the
// choice, the rest are the fall-backs, in the same order of preference, for when the choice turns
// out not to decode.
std::vector<size_t> rankImages(std::span<const std::optional<ImageInfo>> images, int wanted);

// The indexes of the usable images, largest first: the largest area, then the most bits per
// pixel, then the first in the directory. What saving "the icon's largest image" takes (the first
// of them that decodes).
std::vector<size_t> rankLargestFirst(std::span<const std::optional<ImageInfo>> images);

} // namespace glyph
