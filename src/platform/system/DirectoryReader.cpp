/*
 * Walks one directory stream an entry at a time. A call to next() must have returned true before
 * the other methods are used, since they read the entry it left in entry_.
 */
#include "platform/system/DirectoryReader.h"

#include "platform/system/Exceptions.h"
#include "platform/system/SystemErrorText.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace glyph {

DirectoryReader::DirectoryReader(const QByteArray& path)
    : path_(path), dir_(::opendir(path.constData()))
{
    if (!dir_)
        throw inOutError(FileAction::OpenFolder, path_, errno);
}

bool DirectoryReader::next()
{
    for (;;) {
        // A null result means either the end or a failure, and only errno tells them apart, so a
        // value left by an earlier call must be cleared.
        errno = 0;
        entry_ = ::readdir(dir_.get());
        if (!entry_) {
            if (errno != 0)
                throw inOutError(FileAction::ReadFolder, path_, errno);
            return false;
        }
        if (std::strcmp(entry_->d_name, ".") != 0 && std::strcmp(entry_->d_name, "..") != 0)
            return true;
    }
}

DirectoryReader::Kind DirectoryReader::kind() const
{
    switch (entry_->d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Directory;
    case DT_LNK:
    case DT_UNKNOWN:
        break; // follow the link, or ask a file system that does not fill in the type
    default:
        return Kind::Other;
    }
    struct stat st {};
    // Resolved against the open stream's descriptor, so a later change of working directory does
    // not matter.
    if (::fstatat(::dirfd(dir_.get()), entry_->d_name, &st, 0) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Directory;
    return Kind::Other;
}

} // namespace glyph
