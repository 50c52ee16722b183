#pragma once
// A file descriptor owned by one object, and the checked writing every file the tool and the window
// write goes through: plain POSIX, so that it serves whatever encodes the bytes.

#include <string>
#include <string_view>

namespace glyph {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    // Closes the descriptor and reports close()'s own failure (errno set), which a destructor
    // cannot.
    bool close();

private:
    int fd_;
};

// Writes all of `bytes` at the descriptor's position, retrying short writes and EINTR; false
// with errno set when a write fails or makes no progress (a full disk reports ENOSPC).
bool writeAll(int fd, std::string_view bytes);

// The same at `offset`, without moving the position.
bool writeAllAt(int fd, std::string_view bytes, long long offset);

// "what: reason" for the errno of a failed call.
std::string systemError(const std::string& what, int error);

} // namespace glyph
