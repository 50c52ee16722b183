#include "platform/shell/formats/IconDirectories.h"

#include "platform/shell/formats/ByteReader.h"

#include <algorithm>

namespace glyph {
namespace {
constexpr uint64_t kDirectoryHeaderSize = 6;
constexpr uint64_t kIcoEntrySize = 16;
constexpr uint64_t kGroupEntrySize = 14;
constexpr uint16_t kTypeIcon = 1;

// How many entries of `entrySize` bytes after the header fit into `length` bytes.
uint64_t entriesThatFit(uint64_t claimed, uint64_t length, uint64_t entrySize)
{
    const uint64_t room = length > kDirectoryHeaderSize ? length - kDirectoryHeaderSize : 0;
    return std::min({claimed, room / entrySize, kMaxEntriesPerGroup});
}
} // namespace

std::optional<std::vector<std::optional<ByteRange>>> readIcoDirectory(const ByteSource& source)
{
    const auto header = source.readBytes(0, kDirectoryHeaderSize);
    if (!header)
        return std::nullopt;
    const ByteReader h(*header);
    // The header is the file's only signature: type 1 (icon) and at least one entry, with the
    // reserved word 0 (when a sloppy writer set it, the first image must lie inside the file).
    const uint16_t claimed = *h.u16(4);
    if (*h.u16(2) != kTypeIcon || claimed == 0)
        return std::nullopt;
    const uint64_t count = entriesThatFit(claimed, source.size(), kIcoEntrySize);
    const auto table = source.readBytes(kDirectoryHeaderSize, count * kIcoEntrySize);
    if (!table)
        return std::nullopt;
    const ByteReader t(*table);
    std::vector<std::optional<ByteRange>> images;
    images.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t e = i * kIcoEntrySize;
        images.push_back(source.clip(*t.u32(e + 12), *t.u32(e + 8)));
    }
    if (*h.u16(0) != 0 && (images.empty() || !images[0] || images[0]->length == 0))
        return std::nullopt;
    // An icon file counts as one icon even when the table was cut short.
    return images;
}

std::vector<uint16_t> readGroupIconIds(const ByteSource& source, ByteRange group)
{
    std::vector<uint16_t> ids;
    const auto header = source.readBytes(group.offset, std::min(group.length, kDirectoryHeaderSize));
    if (!header || header->size() < kDirectoryHeaderSize)
        return ids;
    const uint64_t count = entriesThatFit(*ByteReader(*header).u16(4), group.length, kGroupEntrySize);
    const auto table = source.readBytes(group.offset + kDirectoryHeaderSize, count * kGroupEntrySize);
    if (!table)
        return ids;
    const ByteReader t(*table);
    ids.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i)
        ids.push_back(*t.u16(i * kGroupEntrySize + 12));
    return ids;
}

} // namespace glyph
