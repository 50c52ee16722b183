#pragma once
// The icons a file holds: the icon groups of a PE or NE file in the order its resource directory
// stores them (not re-sorted), or the single icon of an icon file, and for each the bytes of the
// images its directory lists. Read for cursors, the same for cursor groups and cursor files.

#include "core/ByteSource.h"
#include "core/IconDirectories.h"
#include "core/ResourceDirectory.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace glyph {

enum class ContainerKind { None, Pe, Ne, Ico };

// The most icons a file yields: the most a resource directory level can address by ID. Beyond
// it, a table of 12-byte entries (NE) would make a window of millions of icons.
constexpr size_t kMaxIconsPerFile = 65535;

// The most bytes of group names (UTF-8) that one file hands out. A name may be 65,535 UTF-16
// characters long and every group may point at the same one: without a cap, naming 65,535
// groups would build gigabytes of text from a few hundred kilobytes of file.
constexpr uint64_t kMaxNameBytesPerFile = 4 * 1024 * 1024;

// A group's name: its numeric ID, its stored name, or nothing (the one icon of an icon file).
using GroupName = std::variant<std::monostate, uint16_t, std::string>;

class IconResources {
public:
    // Reads the list of groups only; the images are located when a group is asked for.
    // `source` must outlive this object.
    explicit IconResources(const ByteSource& source, IconKind kind = IconKind::Icons);
    ~IconResources();
    IconResources(const IconResources&) = delete;
    IconResources& operator=(const IconResources&) = delete;

    ContainerKind kind() const { return kind_; }
    IconKind iconKind() const { return iconKind_; }
    size_t groupCount() const;
    // The name, built when asked. Once the file's names have taken kMaxNameBytesPerFile, a stored
    // name is given as nothing (std::monostate); so is a name that can no longer be read.
    GroupName groupName(size_t group) const;
    // UTF-8 bytes of the names handed out so far.
    uint64_t nameBytes() const { return nameBytes_; }

    // Where group `group`'s directory lies (the same range for groups that share one); nullopt
    // for an icon file's one icon or a group that cannot be read.
    std::optional<ByteRange> groupDirectory(size_t group) const;

    // The entries group `group`'s directory lists, in its order, each with its image's bytes
    // (nullopt for an image that cannot be found; for a cursor, the image after its hotspot,
    // which goes into the entry's fields). Empty for a group that cannot be read.
    std::vector<IconDirectoryEntry> groupEntries(size_t group) const;

private:
    struct IconById {
        uint16_t id;
        std::optional<ByteRange> data;
    };
    const std::vector<IconById>& iconsById() const;

    const ByteSource& source_;
    ContainerKind kind_ = ContainerKind::None;
    IconKind iconKind_;
    std::unique_ptr<ResourceDirectory> directory_;
    std::vector<NamedResource> groups_;
    std::vector<IconDirectoryEntry> icoEntries_;
    // The RT_ICON (RT_CURSOR) resources sorted by ID (the first stored wins a duplicate), built on
    // first use: a count of the groups never needs it.
    mutable std::optional<std::vector<IconById>> iconsById_;
    mutable uint64_t nameBytes_ = 0;
};

} // namespace glyph
