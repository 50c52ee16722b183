#include "platform/shell/formats/IconDirectories.h"

#include "platform/shell/formats/Structures.h"

#include <algorithm>

namespace glyph {
namespace {
constexpr uint64_t kDirectoryHeaderSize = IconDirHeader::kSize;
constexpr uint64_t kIcoEntrySize = IcoDirEntry::kSize;
constexpr uint64_t kGroupEntrySize = GroupDirEntry::kSize;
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
    const auto bytes = source.readBytes(0, kDirectoryHeaderSize);
    const auto header = bytes ? IconDirHeader::read(*bytes) : std::nullopt;
    // The header is the file's only signature: type 1 (icon) and at least one entry, with the
    // reserved word 0 (when a sloppy writer set it, the first image must lie inside the file).
    if (!header || header->type != kTypeIcon || header->count == 0)
        return std::nullopt;
    const uint16_t claimed = header->count;
    const uint64_t count = entriesThatFit(claimed, source.size(), kIcoEntrySize);
    const auto table = source.readBytes(kDirectoryHeaderSize, count * kIcoEntrySize);
    if (!table)
        return std::nullopt;
    std::vector<std::optional<ByteRange>> images;
    images.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto entry = IcoDirEntry::read(std::span(*table).subspan(size_t(i * kIcoEntrySize)));
        images.push_back(entry ? source.clip(entry->offset, entry->bytes) : std::nullopt);
    }
    if (header->reserved != 0 && (images.empty() || !images[0] || images[0]->length == 0))
        return std::nullopt;
    // An icon file counts as one icon even when the table was cut short.
    return images;
}

std::vector<uint16_t> readGroupIconIds(const ByteSource& source, ByteRange group)
{
    std::vector<uint16_t> ids;
    const auto bytes = source.readBytes(group.offset, std::min(group.length, kDirectoryHeaderSize));
    const auto header = bytes ? IconDirHeader::read(*bytes) : std::nullopt;
    if (!header)
        return ids;
    const uint64_t count = entriesThatFit(header->count, group.length, kGroupEntrySize);
    const auto table = source.readBytes(group.offset + kDirectoryHeaderSize, count * kGroupEntrySize);
    if (!table)
        return ids;
    ids.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto entry = GroupDirEntry::read(std::span(*table).subspan(size_t(i * kGroupEntrySize)));
        if (!entry)
            break;
        ids.push_back(entry->id);
    }
    return ids;
}

} // namespace glyph
