#include "core/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace glyph {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::close()
{
    // Linux releases the descriptor even when close() fails (also on EINTR): never retry.
    return ::close(release()) == 0;
}

namespace {

// One write loop for both forms: `offset` < 0 writes at the position.
bool writeLoop(int fd, std::string_view bytes, long long offset)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t rest = bytes.size() - done;
        const ssize_t n =
            offset < 0 ? ::write(fd, bytes.data() + done, rest)
                       : ::pwrite(fd, bytes.data() + done, rest, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) { // no progress and no error: treat as a full device
            errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

bool writeAll(int fd, std::string_view bytes)
{
    return writeLoop(fd, bytes, -1);
}

bool writeAllAt(int fd, std::string_view bytes, long long offset)
{
    return writeLoop(fd, bytes, offset);
}

std::string systemError(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace glyph
