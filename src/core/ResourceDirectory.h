#pragma once
// The resources of one integer type in a PE or NE file, as the file's resource directory lists
// them.

#include "core/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glyph {

// A name stored as text: where its characters lie (inside the file) and how they are encoded.
// Listing a directory only locates names; their text is built when asked for.
struct StoredName {
    ByteRange chars;
    bool utf16 = false; // PE: UTF-16LE; NE: bytes of the system's code page
    bool operator==(const StoredName&) const = default;
};

// A resource name: an integer ID or a stored name.
using ResourceName = std::variant<uint16_t, StoredName>;

struct NamedResource {
    ResourceName name;
    // The resource's bytes, clipped to the end of the file; nullopt when they lie outside it.
    std::optional<ByteRange> data;
};

// Standard resource type numbers.
constexpr uint16_t kResourceTypeIcon = 3;
constexpr uint16_t kResourceTypeGroupIcon = 14;

class ResourceDirectory {
public:
    virtual ~ResourceDirectory() = default;
    // The resources of `type`, one per name (its first language), in the order the file stores
    // them, at most `limit` of them. Names whose entries lead nowhere are left out.
    virtual std::vector<NamedResource> list(uint16_t type, size_t limit) const = 0;
};

} // namespace glyph
