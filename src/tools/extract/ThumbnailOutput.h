#pragma once
// --thumbnail's OUTPUT. The desktop's thumbnail services create OUTPUT themselves and read the
// picture through the handle they keep open, so an existing regular file is written in place (a
// rename over it would leave them reading the empty file they made); a missing one is created
// with O_CREAT | O_EXCL | O_NOFOLLOW. A symlink, FIFO, device or folder is refused untouched.
// On failure OUTPUT keeps its old bytes, or is removed when they cannot be put back, and no
// created file is left behind. Plain POSIX: it takes the encoded bytes.

#include <string>
#include <string_view>

namespace glyph {

// False with `error` set on any failure.
bool writeThumbnailFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace glyph
