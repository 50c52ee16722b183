#pragma once
// New contents written over an existing file through a handle open on it, for the cases where the
// file must stay the same file: a thumbnail service reads the picture through the handle it keeps
// open, and a folder that refuses new files still lets its writable files be written. The old
// contents are kept in memory and written back when the new ones cannot be written whole, so that
// a failure loses nothing. Plain POSIX; nothing is synced to the disk.

#include <string>
#include <string_view>

namespace glyph {

class InPlaceRewrite {
public:
    // Reads the contents of the regular file open for reading and writing on `fd` (which must stay
    // open while this object is used); check read().
    explicit InPlaceRewrite(int fd);

    // Whether the old contents were read; error() holds the errno when not.
    bool read() const { return read_; }

    // Replaces the contents with `bytes`: from the start, then cut to their length. Where the file
    // system can, the new length is reserved first, so that a full disk fails before any old byte
    // changes. False with error() set when the new bytes could not be written whole; the old
    // contents are then written back (see oldContentsBack()).
    bool replaceWith(std::string_view bytes);

    // After a failed replaceWith(): whether the file holds its old contents again.
    bool oldContentsBack() const { return oldContentsBack_; }

    // The errno of the first failure.
    int error() const { return error_; }

private:
    bool writeWhole(std::string_view bytes);

    int fd_;
    std::string old_;
    bool read_ = false;
    bool oldContentsBack_ = true;
    int error_ = 0;
};

} // namespace glyph
