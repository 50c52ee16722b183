#pragma once
// The resource table of a 16-bit NE file.

#include "core/ResourceDirectory.h"

#include <memory>

namespace glyph {

// nullptr unless `source` is an NE file with a resource table that lies inside the file.
std::unique_ptr<ResourceDirectory> openNeResources(const ByteSource& source);

} // namespace glyph
