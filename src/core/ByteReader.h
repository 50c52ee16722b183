#pragma once
// Bounds-checked little-endian reads from a byte span. Every read returns nullopt (or an empty
// reader) instead of touching a byte outside the span; offsets and lengths are 64-bit so that a
// file's 32-bit fields can never wrap around.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace glyph {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t size() const { return bytes_.size(); }
    std::span<const uint8_t> bytes() const { return bytes_; }

    // True when [offset, offset + length) lies inside the span.
    bool has(uint64_t offset, uint64_t length) const
    {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::optional<uint8_t> u8(uint64_t offset) const
    {
        if (!has(offset, 1))
            return std::nullopt;
        return bytes_[offset];
    }
    std::optional<uint16_t> u16(uint64_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return uint16_t(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::optional<uint32_t> u32(uint64_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return uint32_t(bytes_[offset]) | uint32_t(bytes_[offset + 1]) << 8
               | uint32_t(bytes_[offset + 2]) << 16 | uint32_t(bytes_[offset + 3]) << 24;
    }
    std::optional<int32_t> i32(uint64_t offset) const
    {
        const auto v = u32(offset);
        if (!v)
            return std::nullopt;
        return int32_t(*v);
    }
    // Big-endian, for PNG headers.
    std::optional<uint32_t> u32be(uint64_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return uint32_t(bytes_[offset]) << 24 | uint32_t(bytes_[offset + 1]) << 16
               | uint32_t(bytes_[offset + 2]) << 8 | uint32_t(bytes_[offset + 3]);
    }

    // The sub-span [offset, offset + length), or nullopt when it does not lie inside.
    std::optional<ByteReader> sub(uint64_t offset, uint64_t length) const
    {
        if (!has(offset, length))
            return std::nullopt;
        return ByteReader(bytes_.subspan(size_t(offset), size_t(length)));
    }

private:
    std::span<const uint8_t> bytes_;
};

// Reads the fields of one structure through a ByteReader. A field outside the bytes reads as 0
// and marks the reader failed, and the failure stays set: a structure is taken only when ok()
// after all its fields were read, so no field can be used unchecked.
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> bytes) : reader_(bytes) {}

    uint8_t u8(uint64_t offset) { return take(reader_.u8(offset)); }
    uint16_t u16(uint64_t offset) { return take(reader_.u16(offset)); }
    uint32_t u32(uint64_t offset) { return take(reader_.u32(offset)); }
    int32_t i32(uint64_t offset) { return take(reader_.i32(offset)); }
    uint32_t u32be(uint64_t offset) { return take(reader_.u32be(offset)); }
    // Whether [offset, offset + length) lies inside (marks the reader failed when not).
    bool need(uint64_t offset, uint64_t length)
    {
        ok_ = ok_ && reader_.has(offset, length);
        return ok_;
    }
    // Marks the structure as not one of ours (a wrong signature or magic).
    void fail() { ok_ = false; }
    bool ok() const { return ok_; }

private:
    template <class T> T take(const std::optional<T>& value)
    {
        ok_ = ok_ && value.has_value();
        return value.value_or(T{});
    }

    ByteReader reader_;
    bool ok_ = true;
};

// The structure of `size` bytes that `read` fills from `bytes`, or nullopt when the structure or
// any field it read lies outside them.
template <class T, class Read>
std::optional<T> readFields(std::span<const uint8_t> bytes, uint64_t size, Read read)
{
    FieldReader fields(bytes);
    fields.need(0, size);
    T value = read(fields);
    if (!fields.ok())
        return std::nullopt;
    return value;
}

} // namespace glyph
