/*
 * Each root is walked in turn by walkFolder(), which calls back a Collector that appends the files
 * found to one shared list and reports what was skipped. The list is sorted root by root, so the
 * order of the roots stands. Problems raise the shared status but do not end the collection.
 */
#include "tools/extract/TreeFiles.h"

#include "core/FileDescriptor.h"
#include "core/FolderWalk.h"
#include "tools/extract/StandardStreams.h"

#include <algorithm>
#include <cerrno>

namespace glyph {

namespace {

// Adds no second slash: "/" and "a" give "/a", "dir" and "a" give "dir/a".
std::string joined(const std::string& root, const std::string& relative)
{
    if (!root.empty() && root.back() == '/')
        return root + relative;
    return root + "/" + relative;
}

class Collector final : public WalkVisitor {
public:
    Collector(const std::string& root, size_t index, std::vector<TreeFile>& files, int& status)
        : root_(root), index_(index), files_(files), status_(status)
    {
    }

    void file(const std::string& relativePath) override
    {
        files_.push_back({joined(root_, relativePath), relativePath, index_});
    }

    void skipped(const std::string& relativePath, WalkSkip why, int error) override
    {
        const std::string path = joined(root_, relativePath);
        switch (why) {
        case WalkSkip::UnreadableFolder:
            return report(systemError("cannot read folder " + path, error));
        case WalkSkip::UnreadableEntry:
            return report(systemError("cannot read " + path, error));
        case WalkSkip::TooDeep:
            return report("cannot read folder " + path + ": more than "
                          + std::to_string(kMaxWalkDepth) + " levels deep");
        // Does not go through report(): leaving out such an entry is no failure, so the status
        // stays as it was.
        case WalkSkip::NotRegularFile:
            printError("glyphbrowser-extract: " + path + ": not a regular file, not read");
            return;
        }
    }

private:
    void report(const std::string& message)
    {
        printError("glyphbrowser-extract: " + message);
        status_ = std::max(status_, 1);
    }

    // Refers to the caller's root, list and status, so a Collector must not outlive them.
    const std::string& root_;
    size_t index_;
    std::vector<TreeFile>& files_;
    int& status_;
};

// Trailing slashes are dropped first, so "a/b/" gives "b"; without any slash rfind() gives npos,
// and npos + 1 wraps to 0, which keeps the whole name.
std::string lastComponent(const std::string& path)
{
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name.substr(name.rfind('/') + 1);
}

} // namespace

std::vector<TreeFile> collectTreeFiles(const std::vector<std::string>& roots, int& status)
{
    std::vector<TreeFile> files;
    for (size_t i = 0; i < roots.size(); ++i) {
        // Where this root's files begin: the sort below starts here and leaves earlier roots'
        // files in place.
        const size_t first = files.size();
        Collector collector(roots[i], i, files, status);
        int error = 0;
        if (!walkFolder(roots[i], WalkOptions{}, collector, error)) {
            if (error == ENOTDIR) { // a file named itself: read as it is
                files.push_back({roots[i], lastComponent(roots[i]), i});
                continue;
            }
            printError("glyphbrowser-extract: " + systemError("cannot read " + roots[i], error));
            status = std::max(status, 1);
            continue;
        }
        // Compares whole paths byte by byte, not folder by folder: "sub-x" comes before "sub/a",
        // as '-' is 45 and '/' is 47.
        std::sort(files.begin() + ptrdiff_t(first), files.end(),
                  [](const TreeFile& a, const TreeFile& b) { return a.relative < b.relative; });
    }
    return files;
}

} // namespace glyph
