#pragma once
// The two directories that list an icon's images: an icon file's ICONDIR (16-byte entries that
// hold each image's offset and size) and a resource group's GRPICONDIR (14-byte entries that name
// each image by its RT_ICON ID). Only what locates the images is read: the sizes and depths these
// entries claim are wrong in real files, and the images' own headers are used instead.

#include "platform/shell/formats/ByteSource.h"

#include <optional>
#include <vector>

namespace glyph {

// The most images one icon's directory may list (the rest are not read). Real icons hold a
// dozen or two; the cap keeps a directory of 65,535 entries, which every group of a file may
// share, from costing a probe and a ranking of 65,535 images per icon.
constexpr uint64_t kMaxEntriesPerGroup = 256;

// The images of an icon file in directory order (each clipped to the file; nullopt when it starts
// beyond the end), at most kMaxEntriesPerGroup, or nullopt when the file does not start with an
// icon directory.
std::optional<std::vector<std::optional<ByteRange>>> readIcoDirectory(const ByteSource& source);

// The RT_ICON IDs a group's directory names, in order, as many entries as its bytes hold (at most
// kMaxEntriesPerGroup).
std::vector<uint16_t> readGroupIconIds(const ByteSource& source, ByteRange group);

} // namespace glyph
