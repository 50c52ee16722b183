#pragma once
// --png DIR: the folder the PNG files go into. Each file is written under a temporary name in the
// folder and renamed over its own name once complete, so that a symlink, FIFO or file planted
// under that name is replaced, never written through or opened, and a failure leaves no partial
// file. Plain POSIX: it takes the encoded bytes.

#include "tools/extract/FileDescriptor.h"

#include <optional>
#include <string>
#include <string_view>

class OutputDirectory {
public:
    // The folder at `path`, created when missing; nullopt with `error` set when it is not a
    // folder or cannot be created or opened.
    static std::optional<OutputDirectory> open(const std::string& path, std::string& error);

    // Writes `bytes` as the folder's file `name`; false with `error` set, and no file left
    // behind, when any step fails.
    bool write(const std::string& name, std::string_view bytes, std::string& error) const;

private:
    OutputDirectory(FileDescriptor dir, std::string path) : dir_(std::move(dir)), path_(std::move(path)) {}

    FileDescriptor dir_;
    std::string path_; // as given, for messages
};
