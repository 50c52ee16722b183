#pragma once
// The resource directory of a PE32 or PE32+ file.

#include "core/ResourceDirectory.h"

#include <memory>

namespace glyph {

// nullptr unless `source` is a PE file with a resource directory that lies inside the file.
std::unique_ptr<ResourceDirectory> openPeResources(const ByteSource& source);

} // namespace glyph
