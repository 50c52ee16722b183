#pragma once
// The files -r reads: every regular file (or symbolic link to one) under each DIR, found by the
// folder walk (symbolic links to folders not followed), in bytewise order of their paths.

#include <string>
#include <vector>

namespace glyph {

struct TreeFile {
    std::string path;     // as listed: DIR, "/", the path below it
    std::string relative; // below DIR ("sub/app.exe"); a FILE given itself: its own name
    size_t root = 0;      // which DIR (from 0), in the order given
};

// The files under each of `roots`, DIR by DIR in the order given, each DIR's files sorted
// bytewise by their path below it. An argument that is not a folder is taken as one file. What
// cannot be read (a folder, a name) is reported on standard error and raises `status` to 1; a
// FIFO, device or socket is named there and left out, unread.
std::vector<TreeFile> collectTreeFiles(const std::vector<std::string>& roots, int& status);

} // namespace glyph
