#pragma once
// --png DIR: the folder the PNG files go into. Each file is first written under a temporary name
// in the folder (staged); commit() makes them all durable with one sync of the file system and
// then renames each over its own name. A rename replaces a symlink, FIFO or file planted under
// that name, never writes through it or opens it; a failure leaves no partial file, and files
// still staged are removed with the object. Plain POSIX: it takes the encoded bytes.

#include "tools/extract/FileDescriptor.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glyph {

class OutputDirectory {
public:
    // The folder at `path`, created when missing; nullopt with `error` set when it is not a
    // folder or cannot be created or opened.
    static std::optional<OutputDirectory> open(const std::string& path, std::string& error);

    OutputDirectory(OutputDirectory&&) = default;
    OutputDirectory& operator=(OutputDirectory&&) = default;
    ~OutputDirectory(); // removes the files still staged

    // Writes `bytes` for the folder's file `name` under a temporary name: every write's count,
    // then close() checked. False with `error` set on failure, with nothing of it left.
    bool stage(const std::string& name, std::string_view bytes, std::string& error);

    // Syncs the staged files to the disk (one syncfs() for all of them: a file system commits
    // them together instead of once per file), then renames each over its name. False with
    // `error` set on failure; files not yet renamed are removed.
    bool commit(std::string& error);

private:
    OutputDirectory(FileDescriptor dir, std::string path)
        : dir_(std::move(dir)), path_(std::move(path))
    {
    }
    void removeStaged();

    FileDescriptor dir_;
    std::string path_;                                        // as given, for messages
    std::vector<std::pair<std::string, std::string>> staged_; // temporary name, final name
};

} // namespace glyph
