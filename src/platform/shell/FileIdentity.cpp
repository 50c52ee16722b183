/*
 * Takes a file's identity with stat, which follows symbolic links, so a link and its target
 * compare equal; modification times must match to the nanosecond.
 */
#include "platform/shell/FileIdentity.h"

namespace glyph {

std::optional<FileIdentity> FileIdentity::of(const char* path)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool FileIdentity::operator==(const FileIdentity& o) const
{
    return device == o.device && inode == o.inode && size == o.size
           && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

} // namespace glyph
