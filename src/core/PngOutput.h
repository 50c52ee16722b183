#pragma once
// PNG files of decoded images, metered: what the tool writes and the window saves or drags out.

#include "core/ArgbPixels.h"
#include "core/WorkMeter.h"

#include <optional>
#include <string>

namespace glyph {

// The PNG file's bytes for `image` (straight alpha), or nullopt when it cannot be encoded or
// `meter` (when given) cannot pay for encoding its pixels.
std::optional<std::string> encodePng(const glyph::ArgbPixels& image, WorkMeter* meter = nullptr);

} // namespace glyph
