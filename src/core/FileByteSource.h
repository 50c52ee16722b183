#pragma once
// A byte source over a regular file, read with pread through a small cache of 16 KiB blocks.
//
// Opening never blocks and never reads a non-regular file: the path is opened with O_NONBLOCK and
// the descriptor is checked with fstat, so a FIFO, a directory or a device is refused at once.
// The file is never mapped (a mapped file that shrinks kills the process with SIGBUS); a read
// past its current end simply fails, and is recorded as a failed read (readFailed()) when it lay
// inside the size the file had when it was opened.
//
// A source is meant for one thread at a time (the cache is not locked).

#include "core/ByteSource.h"

#include <array>
#include <memory>
#include <string>

namespace glyph {

class FileByteSource final : public ByteSource {
public:
    // nullptr when the file cannot be opened for reading or is not a regular file; `whyNot` then
    // holds a short reason ("No such file or directory", "not a regular file").
    static std::unique_ptr<FileByteSource> open(const char* path, std::string* whyNot = nullptr);

    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, std::span<uint8_t> out) const override;

    static constexpr uint64_t kBlockSize = 16 * 1024;
    static constexpr size_t kBlockCount = 32;

private:
    FileByteSource(int fd, uint64_t size);

    struct Block {
        uint64_t index = UINT64_MAX; // block number in the file; UINT64_MAX: empty
        uint64_t lastUse = 0;
        size_t filled = 0; // bytes actually read (the last block is short)
        std::unique_ptr<uint8_t[]> data;
    };

    bool preadFully(uint64_t offset, std::span<uint8_t> out) const;
    // The block, fetched when not cached; nullptr when the meter refuses the fetch.
    const Block* block(uint64_t index) const;

    int fd_;
    uint64_t size_;
    mutable std::array<Block, kBlockCount> blocks_;
    mutable uint64_t useClock_ = 0;
    mutable Block* lastUsed_ = nullptr; // one of blocks_
};

} // namespace glyph
