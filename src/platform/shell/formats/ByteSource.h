#pragma once
// Random access to the bytes of a file (or of a buffer), read range by range so that a huge file
// is never loaded whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glyph {

// A range of bytes inside a source.
struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool operator==(const ByteRange&) const = default;
    bool operator<(const ByteRange& other) const
    {
        return offset != other.offset ? offset < other.offset : length < other.length;
    }
};

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The size the source had when it was opened; reads may still fail if it shrinks.
    virtual uint64_t size() const = 0;

    // Fills `out` with the bytes at `offset`; false (and `out` unspecified) unless every byte
    // could be read.
    virtual bool read(uint64_t offset, std::span<uint8_t> out) const = 0;

    // Bytes fetched from the underlying storage so far: what the work of an extraction is
    // measured by (a cached block counts once).
    virtual uint64_t bytesFetched() const = 0;

    // True when [offset, offset + length) lies inside size().
    bool contains(uint64_t offset, uint64_t length) const
    {
        return offset <= size() && length <= size() - offset;
    }

    // The bytes at `offset`, or nullopt when the range lies outside the source or cannot be read.
    // The allocation is bounded by the source's real size.
    std::optional<std::vector<uint8_t>> readBytes(uint64_t offset, uint64_t length) const
    {
        if (!contains(offset, length))
            return std::nullopt;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!read(offset, bytes))
            return std::nullopt;
        return bytes;
    }

    // The part of [offset, offset + length) that lies inside the source; nullopt when `offset`
    // itself is beyond the end.
    std::optional<ByteRange> clip(uint64_t offset, uint64_t length) const
    {
        if (offset > size())
            return std::nullopt;
        const uint64_t available = size() - offset;
        return ByteRange{offset, length < available ? length : available};
    }
};

} // namespace glyph
