/*
 * Serves reads from a regular file whose size is fixed at opening. Requests of up to one block are
 * copied out of a cache of recently used blocks, while larger ones go straight to pread and leave
 * the cache alone. Both paths ask chargeFetch before touching the file, and both report bytes that
 * have since vanished through failedRead.
 */
#include "core/FileByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyph {

std::unique_ptr<FileByteSource> FileByteSource::open(const char* path, std::string* whyNot)
{
    auto fail = [whyNot](const char* reason) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    };
    if (!path || !*path)
        return fail(std::strerror(ENOENT));
    // Refuse devices before opening them at all (opening some has side effects), then check the
    // descriptor itself, since the path may have changed in between.
    struct stat st {};
    if (::stat(path, &st) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail("not a regular file");
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return fail("not a regular file");
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<FileByteSource>(new FileByteSource(fd, uint64_t(st.st_size)));
}

FileByteSource::FileByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

FileByteSource::~FileByteSource()
{
    ::close(fd_);
}

bool FileByteSource::preadFully(uint64_t offset, std::span<uint8_t> out) const
{
    if (!chargeFetch(out.size()))
        return false;
    size_t done = 0;
    while (done < out.size()) {
        const uint64_t at = offset + done;
        // Beyond this the cast to off_t would turn negative.
        if (at > uint64_t(INT64_MAX))
            return false;
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file, which sets no errno, so ENODATA stands in for it.
        if (n <= 0) {
            failedRead(n < 0 ? errno : ENODATA);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

const FileByteSource::Block* FileByteSource::block(uint64_t index) const
{
    // Reads mostly come in runs within one block: try the last one used first.
    if (lastUsed_ && lastUsed_->index == index) {
        lastUsed_->lastUse = ++useClock_;
        return lastUsed_;
    }
    Block* victim = &blocks_[0];
    for (Block& b : blocks_) {
        if (b.index == index) {
            b.lastUse = ++useClock_;
            lastUsed_ = &b;
            return &b;
        }
        // Picks the least recently used block. Unfilled ones keep lastUse 0 while the clock hands
        // out 1 and up, so they go first.
        if (b.lastUse < victim->lastUse)
            victim = &b;
    }
    const uint64_t start = index * kBlockSize;
    // Relies on read() having checked the range, or size_ - start could wrap. For a 40000-byte
    // file, block 2 starts at 32768 and wants 7232 bytes.
    const uint64_t want = size_ - start < kBlockSize ? size_ - start : kBlockSize;
    // Charged before the victim is changed, so a refusal leaves the cache as it was.
    if (!chargeFetch(want))
        return nullptr;
    if (!victim->data)
        victim->data = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
    victim->index = index;
    victim->lastUse = ++useClock_;
    lastUsed_ = victim;
    victim->filled = 0;
    // A short read (the file shrank) keeps what arrived; reads beyond it fail.
    size_t done = 0;
    while (done < want) {
        const ssize_t n =
            ::pread(fd_, victim->data.get() + done, size_t(want) - done, off_t(start + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failedRead(errno);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    victim->filled = done;
    return victim;
}

bool FileByteSource::read(uint64_t offset, std::span<uint8_t> out) const
{
    if (!contains(offset, out.size()))
        return false;
    if (out.size() > kBlockSize)
        return preadFully(offset, out);
    size_t done = 0;
    // A request may straddle two blocks: 10 bytes at offset 16380 take 4 from block 0 and 6 from
    // block 1. When a later block fails, out is already partly written.
    while (done < out.size()) {
        const uint64_t at = offset + done;
        const Block* b = block(at / kBlockSize);
        if (!b)
            return false;
        const size_t inBlock = size_t(at % kBlockSize);
        // This must come before the subtraction below, which would wrap when inBlock lies past
        // filled.
        if (inBlock >= b->filled) { // inside the size the file had, but no longer there
            failedRead(ENODATA);
            return false;
        }
        const size_t n = std::min(b->filled - inBlock, out.size() - done);
        std::memcpy(out.data() + done, b->data.get() + inBlock, n);
        done += n;
    }
    return true;
}

} // namespace glyph
