#pragma once
// An icon's group as the file stores it, made into an icon file (a cursor file for cursors): what
// the tool's --ico writes and the window's "save the original icon" saves, byte for byte.

#include "core/IconFile.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace glyph {

// The bytes of an entry's image as the group stores it: the resource, cut to the entry's byte
// count where that is shorter (an NE file pads each resource to its alignment); nullopt when the
// image is missing.
std::optional<ByteRange> storedImage(const IconDirectoryEntry& entry);

// Where the file's bytes go, piece by piece; false once they cannot be written.
using ByteWriter = std::function<bool(std::string_view bytes)>;

// Every entry of the group whose image is found, in order, its fields kept (the byte count is the
// length written) and its bytes as stored (see storedImage).
class GroupIconFile {
public:
    enum class Problem {
        None,
        NoImage,  // no image of the group is in the file
        TooLarge, // the images do not fit into one file (4 GiB)
    };
    enum class Copy {
        Done,
        WriterRefused, // `write` returned false
        ReadFailed,    // the file shrank or failed while its images were read
        OverBudget,    // the file's work budget refused a block of the copy
    };

    GroupIconFile(const IconFile& file, const IconImages& images);

    // Why the file cannot be made (nothing is written then).
    Problem problem() const { return problem_; }
    // Whether copying the images would cost more than the file's work budget has left (the file
    // is then not made either).
    bool overBudget() const { return overBudget_; }
    // Whether the file can be written: no problem, within the budget.
    bool writable() const { return problem_ == Problem::None && !overBudget_; }
    // The file's length in bytes (when writable).
    uint64_t length() const { return length_; }

    // Writes the directory, then each image's bytes copied from the file in bounded blocks (each
    // read charged as it goes). Call only when writable().
    Copy write(const ByteWriter& write) const;

private:
    const IconFile& file_;
    Problem problem_ = Problem::None;
    bool overBudget_ = false;
    uint64_t length_ = 0;
    std::vector<uint8_t> directory_;
    std::vector<ByteRange> ranges_;
};

} // namespace glyph
