#pragma once
// Which image of an icon to show at a wanted size.
//
// An image's size for this choice is the longer of its sides (the side it is drawn at once fitted
// into the wanted square). The first choice is the exact size, else the nearest larger, else the
// largest; among images of the same size the deepest colour; on a tie the first in the directory.

#include "platform/shell/formats/ImageProbe.h"

#include <optional>
#include <span>
#include <vector>

namespace glyph {

// The indexes of the usable images (those probed), best first for `wanted`: the first is the
// choice, the rest are the fall-backs, in the same order of preference, for when the choice turns
// out not to decode.
std::vector<size_t> rankImages(std::span<const std::optional<ImageInfo>> images, int wanted);

} // namespace glyph
