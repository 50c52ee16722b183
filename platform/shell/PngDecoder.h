#pragma once
// PNG-compressed icon images as QImage, decoded by the extraction layer's own PNG decoder.

#include "platform/shell/formats/ByteSource.h"
#include "platform/shell/formats/PngCodec.h"

#include <QImage>

#include <optional>

namespace glyph {

// The image as Format_ARGB32 (not premultiplied), or nullopt when the bytes are not a valid PNG.
std::optional<QImage> decodePng(const ByteSource& source, ByteRange image);

} // namespace glyph
