#pragma once
// The MS-DOS stub that starts PE and NE files and points at their real header.

#include "core/ByteSource.h"

#include <optional>
#include <string_view>

namespace glyph {

// The file offset of the new-format header when the file starts with "MZ" and the header there
// starts with `signature` ("PE\0\0" or "NE").
std::optional<uint64_t> findNewHeader(const ByteSource& source, std::string_view signature);

} // namespace glyph
