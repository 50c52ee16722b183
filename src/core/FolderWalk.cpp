#include "core/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace glyph {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Folder = std::unique_ptr<DIR, DirCloser>;

struct Entry {
    std::string name;
    unsigned char type; // d_type
};

class Walk {
public:
    Walk(const WalkOptions& options, WalkVisitor& visitor) : options_(options), visitor_(visitor) {}

    // Walks the open folder `fd` (taken over), whose path below the root is `prefix` ("" for the
    // root, else ending in "/"), `depth` levels down. 0, or the errno of a folder that cannot be
    // listed (nothing of it is then reported).
    int folder(int fd, const std::string& prefix, int depth)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        Folder dir(::fdopendir(fd));
        if (!dir) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        // A folder that is one of its own ancestors (a bind mount of a folder above) is a loop.
        for (const auto& [device, inode] : ancestors_)
            if (device == st.st_dev && inode == st.st_ino)
                return 0;
        std::vector<Entry> entries;
        if (!read(dir.get(), entries))
            return errno;
        ancestors_.emplace_back(st.st_dev, st.st_ino);
        for (const Entry& entry : entries) {
            if (stopped())
                break;
            visit(::dirfd(dir.get()), prefix, entry, depth);
        }
        ancestors_.pop_back();
        return 0;
    }

private:
    bool stopped() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }

    bool wanted(const std::string& name) const { return !options_.wanted || options_.wanted(name); }

    // Every entry but "." and "..", in bytewise order of their names; false (errno set) when
    // the listing fails before its end.
    static bool read(DIR* dir, std::vector<Entry>& entries)
    {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            entries.push_back({std::string(name), entry->d_type});
        }
        if (errno != 0)
            return false;
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return true;
    }

    void visit(int parent, const std::string& prefix, const Entry& entry, int depth)
    {
        const std::string path = prefix + entry.name;
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) { // the file system's listing does not say: ask, without following
            struct stat st {};
            if (::fstatat(parent, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (wanted(entry.name))
                    visitor_.skipped(path, WalkSkip::UnreadableEntry, errno);
                return;
            }
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_FIFO; // any other kind: never opened
        }
        switch (type) {
        case DT_DIR:
            return subfolder(parent, path, entry.name, depth);
        case DT_REG:
            if (wanted(entry.name))
                visitor_.file(path);
            return;
        case DT_LNK:
            return link(parent, path, entry.name);
        default:
            if (wanted(entry.name))
                visitor_.skipped(path, WalkSkip::NotRegularFile, 0);
            return;
        }
    }

    // A symbolic link: a file when it leads to a regular file; a link to a folder is left alone.
    void link(int parent, const std::string& path, const std::string& name)
    {
        if (!wanted(name))
            return;
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, 0) != 0)
            return visitor_.skipped(path, WalkSkip::UnreadableEntry, errno);
        if (S_ISREG(st.st_mode))
            visitor_.file(path);
        else if (!S_ISDIR(st.st_mode))
            visitor_.skipped(path, WalkSkip::NotRegularFile, 0);
    }

    void subfolder(int parent, const std::string& path, const std::string& name, int depth)
    {
        if (!options_.subfolders || (!options_.hiddenFolders && name[0] == '.'))
            return;
        if (depth + 1 > kMaxWalkDepth)
            return visitor_.skipped(path, WalkSkip::TooDeep, 0);
        const int fd =
            ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // ELOOP, ENOTDIR: no longer a folder (a link now stands there); never followed.
            if (errno != ELOOP && errno != ENOTDIR)
                visitor_.skipped(path, WalkSkip::UnreadableFolder, errno);
            return;
        }
        if (const int error = folder(fd, path + "/", depth + 1))
            visitor_.skipped(path, WalkSkip::UnreadableFolder, error);
    }

    const WalkOptions& options_;
    WalkVisitor& visitor_;
    std::vector<std::pair<dev_t, ino_t>> ancestors_;
};

} // namespace

bool walkFolder(const std::string& root, const WalkOptions& options, WalkVisitor& visitor,
                int& error)
{
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    error = Walk(options, visitor).folder(fd, "", 0);
    return error == 0;
}

} // namespace glyph
