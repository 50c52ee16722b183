#pragma once
// Which file a path names, and in which state: its device, inode, size and modification time. Two
// equal identities are the same file, unchanged in between as far as the file system can tell.

#include <optional>
#include <sys/stat.h>

namespace glyph {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;

    // The identity of the regular file at `path`; nullopt for anything else or when it cannot be
    // examined.
    static std::optional<FileIdentity> of(const char* path);
    bool operator==(const FileIdentity& o) const;
};

} // namespace glyph
