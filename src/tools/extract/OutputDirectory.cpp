/*
 * Writes output files so that a name gets its new contents only when they are complete. stage()
 * fills a temporary file in the folder and remembers it; commit() renames the staged files to
 * their final names, and whatever is still staged is deleted on destruction. Work below a folder
 * goes through its open descriptor, not its path, which serves for messages. FileWriter gathers
 * small writes into blocks and keeps the first error.
 */
#include "tools/extract/OutputDirectory.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyph {

namespace {

// A hidden name beside `name` that no file of the folder is likely to have.
std::string temporaryName(const std::string& name)
{
    // With GRND_NONBLOCK the call fails instead of waiting for the system's random pool; process
    // ID and time then stand in. A clash does no harm, as stage() tries another name.
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = (unsigned long long)::getpid() << 32 ^ (unsigned long long)::time(nullptr);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", random);
    return "." + name + suffix;
}

} // namespace

std::optional<OutputDirectory> OutputDirectory::open(const std::string& path, std::string& error)
{
    // An existing name is accepted here; if it is not a directory, O_DIRECTORY makes the open
    // below fail.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        error = systemError("cannot create directory " + path, errno);
        return std::nullopt;
    }
    FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        error = systemError("cannot open directory " + path, errno);
        return std::nullopt;
    }
    return OutputDirectory(std::move(dir), path);
}

std::optional<OutputDirectory> OutputDirectory::subdirectory(const std::string& name,
                                                             std::string& error) const
{
    const std::string path = path_ + "/" + name;
    const bool created = ::mkdirat(dir_.get(), name.c_str(), 0777) == 0;
    if (!created && errno != EEXIST) {
        error = systemError("cannot create directory " + path, errno);
        return std::nullopt;
    }
    FileDescriptor dir(
        ::openat(dir_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) {
        // ELOOP: a symbolic link stands where the folder should be.
        error = systemError("cannot open directory " + path, errno);
        return std::nullopt;
    }
    OutputDirectory folder(std::move(dir), path);
    // Only a folder made by this call remembers its parent, so the destructor never tries to
    // remove one that was there before. The parent's descriptor is duplicated because this object
    // may outlive the parent's.
    if (created) {
        folder.createdIn_ = FileDescriptor(::fcntl(dir_.get(), F_DUPFD_CLOEXEC, 0));
        folder.createdName_ = name;
    }
    return folder;
}

// Opens or creates one level at a time, so that each step refuses a symbolic link. Empty parts are
// skipped: "a//b/" goes to a, then b.
std::optional<OutputDirectory> OutputDirectory::descendant(const std::string& relativePath,
                                                           std::string& error) const
{
    std::optional<OutputDirectory> dir;
    const OutputDirectory* at = this;
    for (size_t start = 0; start <= relativePath.size();) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos)
            end = relativePath.size();
        if (end > start) {
            // The new folder is complete before `dir` is overwritten, so `at` may point into `dir`
            // during the call.
            dir = at->subdirectory(relativePath.substr(start, end - start), error);
            if (!dir)
                return std::nullopt;
            at = &*dir;
        }
        start = end + 1;
    }
    // No part was named: "." gives a separate object for this same folder.
    if (!dir)
        return at->subdirectory(".", error);
    return dir;
}

bool FileWriter::write(std::string_view bytes)
{
    if (error_ != 0)
        return false;
    // Pending bytes go out first when the sum would pass a block, which keeps the order when a
    // large piece is then written directly.
    if (pending_.size() + bytes.size() > kBlock && !flush())
        return false;
    if (bytes.size() >= kBlock) {
        if (!writeAll(fd_, bytes))
            error_ = errno;
        return error_ == 0;
    }
    pending_.append(bytes);
    return true;
}

bool FileWriter::flush()
{
    if (error_ == 0 && !pending_.empty() && !writeAll(fd_, pending_))
        error_ = errno;
    // Cleared on failure too; the error stays set, so later writes are refused.
    pending_.clear();
    return error_ == 0;
}

// Staged files go first, since a folder that still held them could not be removed.
OutputDirectory::~OutputDirectory()
{
    removeStaged(0);
    // Fails, as it should, once the folder holds anything.
    if (createdIn_.valid())
        ::unlinkat(createdIn_.get(), createdName_.c_str(), AT_REMOVEDIR);
}

void OutputDirectory::removeStaged(size_t from)
{
    if (from >= staged_.size())
        return;
    if (dir_.valid())
        for (size_t i = from; i < staged_.size(); ++i)
            ::unlinkat(dir_.get(), staged_[i].first.c_str(), 0);
    staged_.erase(staged_.begin() + ptrdiff_t(from), staged_.end());
}

bool OutputDirectory::stage(const std::string& name, std::string_view bytes, std::string& error)
{
    return stage(
        name, [bytes](FileWriter& out, std::string&) { return out.write(bytes); }, error);
}

bool OutputDirectory::stage(const std::string& name, const Producer& produce, std::string& error)
{
    std::string temporary;
    FileDescriptor file;
    // O_EXCL creates a new file or fails; with O_NOFOLLOW nothing planted is ever opened.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = temporaryName(name);
        file = FileDescriptor(::openat(dir_.get(), temporary.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        // Only a name already taken is worth another try; other errors would recur.
        if (!file.valid() && errno != EEXIST)
            break;
    }
    if (!file.valid()) {
        error = systemError("cannot write " + path_ + "/" + name, errno);
        return false;
    }
    FileWriter writer(file.get());
    std::string why;
    // The last partial block is still in memory until flush(), so it belongs to the success test.
    const bool produced = produce(writer, why) && writer.flush();
    int failure = writer.error();
    // Closing can report a late write error; an earlier failure keeps precedence.
    if (!file.close() && failure == 0)
        failure = errno;
    if (produced && failure == 0) {
        staged_.emplace_back(temporary, name);
        return true;
    }
    ::unlinkat(dir_.get(), temporary.c_str(), 0);
    // A system error outweighs the producer's own reason in `why`.
    error = failure != 0 ? systemError("cannot write " + path_ + "/" + name, failure) : why;
    return false;
}

// Renames in staging order, each replacing what had the name. The set is not atomic: if the third
// of five fails, the first two stay in place and the other three temporaries are deleted.
bool OutputDirectory::commit(std::string& error)
{
    for (size_t i = 0; i < staged_.size(); ++i) {
        const auto& [temporary, name] = staged_[i];
        if (::renameat(dir_.get(), temporary.c_str(), dir_.get(), name.c_str()) != 0) {
            error = systemError("cannot write " + path_ + "/" + name, errno);
            // Files already renamed leave the list, because their temporary names no longer exist.
            staged_.erase(staged_.begin(), staged_.begin() + ptrdiff_t(i));
            removeStaged(0);
            return false;
        }
    }
    staged_.clear();
    return true;
}

} // namespace glyph
