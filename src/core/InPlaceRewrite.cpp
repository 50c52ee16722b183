#include "core/InPlaceRewrite.h"

#include "core/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyph {

namespace {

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

} // namespace

InPlaceRewrite::InPlaceRewrite(int fd) : fd_(fd)
{
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !readAll(fd_, old_, status.st_size)) {
        error_ = errno;
        return;
    }
    read_ = true;
}

bool InPlaceRewrite::writeWhole(std::string_view bytes)
{
    return writeAllAt(fd_, bytes, 0) && ::ftruncate(fd_, off_t(bytes.size())) == 0;
}

bool InPlaceRewrite::replaceWith(std::string_view bytes)
{
    if (!read_)
        return false;
    // A reservation that fails may still have lengthened the file: cutting it back to its old
    // length restores it, as no byte of it was written.
    if (bytes.size() > old_.size() && ::fallocate(fd_, 0, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        error_ = errno;
        oldContentsBack_ = ::ftruncate(fd_, off_t(old_.size())) == 0;
        return false;
    }
    if (writeWhole(bytes))
        return true;
    error_ = errno;
    // The old bytes took their room before: they fit again.
    oldContentsBack_ = writeWhole(old_);
    return false;
}

} // namespace glyph
