#pragma once
// Walks a folder tree for the files in it, names kept as the file system's bytes. Nothing but
// folders is opened: what each entry is comes from its folder's listing, or from fstatat where
// the listing does not say. A symbolic link to a folder is never followed (each folder is opened
// from its parent's descriptor with O_NOFOLLOW, so a folder swapped for a link while the walk
// runs is refused too), and a folder that is one of its own ancestors (a bind mount) is not
// entered again. Plain POSIX, no Qt: the command-line tool and the window share it.

#include <atomic>
#include <functional>
#include <string>

namespace glyph {

// Why an entry is left out of the files found.
enum class WalkSkip {
    UnreadableFolder, // a folder that cannot be opened or listed (the error is its errno)
    UnreadableEntry,  // a name that cannot be examined: a dangling link, a link loop (errno)
    NotRegularFile,   // a FIFO, device or socket (never opened)
    TooDeep,          // a folder more than kMaxWalkDepth levels below the root
};

// The deepest folder entered, counted from the root (1: the root's own subfolders). Each level
// holds one open descriptor while its subfolders are walked.
constexpr int kMaxWalkDepth = 256;

struct WalkOptions {
    bool subfolders = true;
    bool hiddenFolders = true; // folders whose name starts with "."
    // Whether a file of this name is wanted (the name's bytes); null: every file. Entries that
    // are not wanted are neither reported nor examined further.
    std::function<bool(const std::string& name)> wanted;
    // Set by another thread to end the walk early.
    const std::atomic<bool>* stop = nullptr;
};

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A regular file, or a symbolic link to one: its path below the root ("sub/app.exe").
    virtual void file(const std::string& relativePath) = 0;
    // An entry left out, with the errno that said why (0 when none did).
    virtual void skipped(const std::string& relativePath, WalkSkip why, int error) = 0;
};

// Walks the folder at `root` (followed when it is itself a symbolic link: the caller named it),
// each folder's entries in bytewise order of their names, a subfolder walked where its name
// comes. False with `error` (an errno) when the root cannot be opened and listed as a folder.
bool walkFolder(const std::string& root, const WalkOptions& options, WalkVisitor& visitor,
                int& error);

} // namespace glyph
