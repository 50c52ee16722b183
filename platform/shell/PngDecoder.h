#pragma once
// PNG-compressed icon images, decoded through Qt.

#include "platform/shell/formats/ByteSource.h"

#include <QImage>

#include <optional>

namespace glyph {

// PNG images larger than this (compressed) are not read: no icon comes near it, and a size field
// of the file must not decide an allocation alone.
constexpr uint64_t kMaxPngBytes = 64 * 1024 * 1024;

// The image as Format_ARGB32 (not premultiplied), or nullopt when the bytes are not a valid PNG.
std::optional<QImage> decodePng(const ByteSource& source, ByteRange image);

} // namespace glyph
