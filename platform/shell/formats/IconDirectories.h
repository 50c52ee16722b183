#pragma once
// The two directories that list an icon's images: an icon file's ICONDIR (16-byte entries that
// hold each image's offset and size) and a resource group's GRPICONDIR (14-byte entries that name
// each image by its RT_ICON ID). Only what locates the images is read: the sizes and depths these
// entries claim are wrong in real files, and the images' own headers are used instead.

#include "platform/shell/formats/ByteSource.h"

#include <optional>
#include <vector>

namespace glyph {

// The images of an icon file in directory order (each clipped to the file; nullopt when it starts
// beyond the end), or nullopt when the file does not start with an icon directory.
std::optional<std::vector<std::optional<ByteRange>>> readIcoDirectory(const ByteSource& source);

// The RT_ICON IDs a group's directory names, in order, as many entries as its bytes hold.
std::vector<uint16_t> readGroupIconIds(const ByteSource& source, ByteRange group);

} // namespace glyph
