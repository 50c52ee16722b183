#include "tools/extract/ThumbnailOutput.h"

#include "tools/extract/FileDescriptor.h"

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

// Reads the whole file of `size` bytes; false with errno set.
bool readAll(int fd, std::string& bytes, off_t size)
{
    bytes.resize(size_t(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // shorter than fstat said: it changes under us
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Writes `bytes` as the whole file; false with errno set. Nothing is synced to the disk: the
// thumbnail service reads the file at once through the handle it keeps open, and a sync would
// only wait for every other program's dirty data on the same file system.
bool replaceContents(int fd, std::string_view bytes)
{
    return writeAllAt(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0;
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
    // The old bytes, to put back if the new ones cannot be written whole.
    std::string old;
    if (!readAll(file.get(), old, opened.st_size)) {
        error = systemError("cannot read " + path, errno);
        return false;
    }
    // Reserve the space first where the file system can: a full disk then fails before a byte of
    // the old contents changes.
    if (bytes.size() > old.size() && ::fallocate(file.get(), 0, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        error = systemError("cannot write " + path, errno);
        // A partial reservation may have lengthened the file: give it back its old length.
        if (::ftruncate(file.get(), opened.st_size) != 0)
            error += "; " + systemError("cannot restore the length of " + path, errno);
        return false;
    }
    if (replaceContents(file.get(), bytes)) {
        if (file.close())
            return true;
        error = systemError("cannot write " + path, errno);
        return false;
    }
    error = systemError("cannot write " + path, errno);
    if (!replaceContents(file.get(), old))
        removeIfOurs(path, file.get());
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
