#pragma once
// PNG encoding of the shown icons.

#include "platform/shell/formats/ArgbPixels.h"

#include <optional>
#include <string>

namespace glyph {

// The PNG file's bytes for `image` (straight alpha), or nullopt when it cannot be encoded.
std::optional<std::string> encodePng(const glyph::ArgbPixels& image);

} // namespace glyph
