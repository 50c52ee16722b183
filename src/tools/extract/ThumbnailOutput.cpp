#include "tools/extract/ThumbnailOutput.h"

#include "core/FileDescriptor.h"
#include "core/InPlaceRewrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyph {

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `path` if it is still the file `fd` has open (and not something put there since).
void removeIfOurs(const std::string& path, int fd)
{
    struct stat ours {
    }, now{};
    if (::fstat(fd, &ours) == 0 && ::lstat(path.c_str(), &now) == 0 && sameFile(ours, now))
        ::unlink(path.c_str());
}

bool createNew(const std::string& path, std::string_view bytes, std::string& error)
{
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) {
        error = systemError("cannot create " + path, errno);
        return false;
    }
    if (writeAll(file.get(), bytes)) {
        if (file.close())
            return true;
        error = systemError("cannot write " + path, errno);
        ::unlink(path.c_str()); // created by us a moment ago
        return false;
    }
    error = systemError("cannot write " + path, errno);
    removeIfOurs(path, file.get());
    return false;
}

bool overwrite(const std::string& path, const struct stat& seen, std::string_view bytes,
               std::string& error)
{
    // O_NONBLOCK: should a FIFO have replaced the file since lstat(), opening it does not wait.
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!file.valid() || ::fstat(file.get(), &opened) != 0) {
        error = systemError("cannot write " + path, errno);
        return false;
    }
    if (!S_ISREG(opened.st_mode) || !sameFile(seen, opened)) {
        error = "cannot write " + path + ": replaced while being opened";
        return false;
    }
    // Nothing is synced to the disk: the thumbnail service reads the file at once through the
    // handle it keeps open, and a sync would only wait for every other program's dirty data on
    // the same file system.
    InPlaceRewrite rewrite(file.get());
    if (!rewrite.read()) {
        error = systemError("cannot read " + path, rewrite.error());
        return false;
    }
    if (!rewrite.replaceWith(bytes)) {
        error = systemError("cannot write " + path, rewrite.error());
        // Half a picture is worse than none: a file that cannot have its old bytes back goes.
        if (!rewrite.oldContentsBack())
            removeIfOurs(path, file.get());
        return false;
    }
    if (file.close())
        return true;
    error = systemError("cannot write " + path, errno);
    return false;
}

} // namespace

bool writeThumbnailFile(const std::string& path, std::string_view bytes, std::string& error)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return createNew(path, bytes, error);
        error = systemError("cannot write " + path, errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = "cannot write " + path + ": is a symbolic link";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot write " + path + ": not a regular file";
        return false;
    }
    return overwrite(path, st, bytes, error);
}

} // namespace glyph
