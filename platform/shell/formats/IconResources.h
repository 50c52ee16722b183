#pragma once
// The icons a file holds: the icon groups of a PE or NE file in the order its resource directory
// stores them (not re-sorted), or the single icon of an icon file, and for each the bytes of the
// images its directory lists.

#include "platform/shell/formats/ByteSource.h"
#include "platform/shell/formats/ResourceDirectory.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace glyph {

enum class ContainerKind { None, Pe, Ne, Ico };

// A group's name: its numeric ID, its stored name, or nothing (the one icon of an icon file).
using GroupName = std::variant<std::monostate, uint16_t, std::string>;

class IconResources {
public:
    // Reads the list of groups only; the images are located when a group is asked for.
    // `source` must outlive this object.
    explicit IconResources(const ByteSource& source);
    ~IconResources();
    IconResources(const IconResources&) = delete;
    IconResources& operator=(const IconResources&) = delete;

    ContainerKind kind() const { return kind_; }
    size_t groupCount() const;
    GroupName groupName(size_t group) const;

    // The images group `group`'s directory lists, in its order: each one's bytes, or nullopt for
    // an image that cannot be found. Empty for a group that cannot be read.
    std::vector<std::optional<ByteRange>> groupImages(size_t group) const;

private:
    struct IconById {
        uint16_t id;
        std::optional<ByteRange> data;
    };
    const std::vector<IconById>& iconsById() const;

    const ByteSource& source_;
    ContainerKind kind_ = ContainerKind::None;
    std::unique_ptr<ResourceDirectory> directory_;
    std::vector<NamedResource> groups_;
    std::vector<std::optional<ByteRange>> icoImages_;
    // The RT_ICON resources sorted by ID (the first stored wins a duplicate), built on first use:
    // a count of the groups never needs it.
    mutable std::optional<std::vector<IconById>> iconsById_;
};

} // namespace glyph
