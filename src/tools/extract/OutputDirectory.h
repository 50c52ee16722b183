#pragma once
// The folder the tool's output files go into (--png, --png-all, --ico). Each file is first
// written under a temporary name in the folder (staged); commit() renames each over its own
// name. A rename replaces a symlink, FIFO or file planted under that name, never writes through
// it or opens it; a failure leaves no partial file, and files still staged are removed with the
// object. Nothing is synced: the temporary names already keep a partial file from being seen.
// Plain POSIX.

#include "core/FileDescriptor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glyph {

// Where a staged file's bytes go, piece by piece, gathered into blocks of a few kilobytes so that
// a file of many small pieces costs few system calls; each write is checked.
class FileWriter {
public:
    explicit FileWriter(int fd) : fd_(fd) {}
    // False (errno kept in error()) once a write has failed; later writes do nothing.
    bool write(std::string_view bytes);
    // Writes what is gathered; false as for write().
    bool flush();
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    std::string pending_;
    static constexpr size_t kBlock = 64 * 1024;
};

class OutputDirectory {
public:
    // The folder at `path`, created when missing; nullopt with `error` set when it is not a
    // folder or cannot be created or opened. `path` is the user's: a symbolic link to a folder
    // is followed.
    static std::optional<OutputDirectory> open(const std::string& path, std::string& error);

    // The folder `name` inside this one, created when missing; never through a symbolic link
    // (O_NOFOLLOW), as the files inside it are never opened through one.
    std::optional<OutputDirectory> subdirectory(const std::string& name, std::string& error) const;
    // The folder at `relativePath` ("a/b/c") below this one, each folder on the way created when
    // missing and opened as subdirectory() does.
    std::optional<OutputDirectory> descendant(const std::string& relativePath,
                                              std::string& error) const;

    OutputDirectory(OutputDirectory&&) = default;
    OutputDirectory& operator=(OutputDirectory&&) = default;
    // Removes the files still staged, and the folder itself when subdirectory() created it and
    // nothing was written into it (a file whose outputs all failed leaves no empty folder).
    ~OutputDirectory();

    // Writes the folder's file `name` under a temporary name: `produce` writes its bytes through
    // the writer it is given and returns false (with `error` set) when it cannot make them all;
    // every write's count, then close(), are checked. False with `error` set on any failure, with
    // nothing of the file left.
    using Producer = std::function<bool(FileWriter&, std::string& error)>;
    bool stage(const std::string& name, const Producer& produce, std::string& error);
    bool stage(const std::string& name, std::string_view bytes, std::string& error);

    // Renames each staged file over its name. False with `error` set on failure; files not yet
    // renamed are removed.
    bool commit(std::string& error);
    // Removes every staged file (the outputs of a file that could not be read whole).
    void discard() { removeStaged(0); }
    // How many files are staged: a mark for discardFrom().
    size_t stagedCount() const { return staged_.size(); }
    // Removes the files staged since stagedCount() gave `mark` (one icon's files, left out).
    void discardFrom(size_t mark) { removeStaged(mark); }

    const std::string& path() const { return path_; }

private:
    OutputDirectory(FileDescriptor dir, std::string path)
        : dir_(std::move(dir)), path_(std::move(path))
    {
    }
    // Removes the staged files from the `from`th on.
    void removeStaged(size_t from);

    FileDescriptor dir_;
    std::string path_; // as given, for messages
    // The folder this one was created in, and its name there: set only when subdirectory()
    // created it.
    FileDescriptor createdIn_;
    std::string createdName_;
    std::vector<std::pair<std::string, std::string>> staged_; // temporary name, final name
};

} // namespace glyph
