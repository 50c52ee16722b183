#pragma once
// The resources of one integer type in a PE or NE file, as the file's resource directory lists
// them.

#include "platform/shell/formats/ByteSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glyph {

// A resource name: an integer ID or a string (UTF-8 for PE; the stored bytes for NE).
using ResourceName = std::variant<uint16_t, std::string>;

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
    // them. Names whose entries lead nowhere are left out.
    virtual std::vector<NamedResource> list(uint16_t type) const = 0;
};

} // namespace glyph
