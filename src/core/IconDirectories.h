#pragma once
// The directories that list an icon's or a cursor's images: an icon or cursor file's ICONDIR
// (16-byte entries that hold each image's offset and size) and a resource group's GRPICONDIR
// (14-byte entries that name each image by its RT_ICON or RT_CURSOR ID). Each entry's stored
// fields are kept as they are, for writing the group out unchanged; the sizes and depths they
// claim are wrong in real files, and only the images' own headers are used to show them.

#include "core/ByteSource.h"
#include "core/Structures.h"

#include <optional>
#include <vector>

namespace glyph {

// What a file's groups are: icons (RT_GROUP_ICON, RT_ICON, icon files) or cursors
// (RT_GROUP_CURSOR, RT_CURSOR, cursor files).
enum class IconKind { Icons, Cursors };

// The type word of an icon file (1) or a cursor file (2).
uint16_t iconFileType(IconKind kind);

// The most images one icon's directory may list (the rest are not read). Real icons hold a
// dozen or two; the cap keeps a directory of 65,535 entries, which every group of a file may
// share, from costing a probe and a ranking of 65,535 images per icon.
constexpr uint64_t kMaxEntriesPerGroup = 256;

// An entry as an icon or cursor file stores it (a cursor's hotspot in planes and bitCount), and
// where its image lies; nullopt when it cannot be found.
struct IconDirectoryEntry {
    IconEntryFields fields;
    std::optional<ByteRange> image;
};

// The entries of an icon (or cursor) file in directory order (each image clipped to the file;
// nullopt when it starts beyond the end), at most kMaxEntriesPerGroup, or nullopt when the file
// does not start with a directory of that kind.
std::optional<std::vector<IconDirectoryEntry>> readIcoDirectory(const ByteSource& source,
                                                                IconKind kind = IconKind::Icons);

// A group directory's entry: its fields in the form an icon or cursor file stores them and the
// ID of its image's resource. A cursor group's 16-bit width and doubled height become the file's
// bytes (256 as 0); its hotspot lies in the image's resource and is left 0 here.
struct GroupEntry {
    IconEntryFields fields;
    uint16_t id = 0;
};

// The entries a group's directory lists, in order, as many as its bytes hold (at most
// kMaxEntriesPerGroup).
std::vector<GroupEntry> readGroupEntries(const ByteSource& source, ByteRange group,
                                         IconKind kind = IconKind::Icons);

} // namespace glyph
