#include "core/IconDirectories.h"

#include <algorithm>

namespace glyph {
namespace {
constexpr uint64_t kDirectoryHeaderSize = IconDirHeader::kSize;
constexpr uint64_t kIcoEntrySize = IcoDirEntry::kSize;
constexpr uint64_t kGroupEntrySize = GroupDirEntry::kSize;
static_assert(CursorGroupDirEntry::kSize == GroupDirEntry::kSize);

// How many entries of `entrySize` bytes after the header fit into `length` bytes.
uint64_t entriesThatFit(uint64_t claimed, uint64_t length, uint64_t entrySize)
{
    const uint64_t room = length > kDirectoryHeaderSize ? length - kDirectoryHeaderSize : 0;
    return std::min({claimed, room / entrySize, kMaxEntriesPerGroup});
}

// A side as an entry's byte holds it: 256 (and anything that does not fit) as 0.
uint8_t sideByte(uint32_t side)
{
    return side < 256 ? uint8_t(side) : 0;
}

std::optional<GroupEntry> readGroupEntry(std::span<const uint8_t> bytes, IconKind kind)
{
    if (kind == IconKind::Icons) {
        const auto entry = GroupDirEntry::read(bytes);
        return entry ? std::optional(GroupEntry{entry->fields, entry->id}) : std::nullopt;
    }
    const auto entry = CursorGroupDirEntry::read(bytes);
    if (!entry)
        return std::nullopt;
    // The stored byte count includes the hotspot, which a cursor file keeps in the entry.
    IconEntryFields fields{
        sideByte(entry->width),
        sideByte(entry->height / 2u),
        0,
        0,
        0,
        0,
        entry->bytes >= CursorHotspot::kSize ? entry->bytes - uint32_t(CursorHotspot::kSize) : 0};
    return GroupEntry{fields, entry->id};
}

} // namespace

uint16_t iconFileType(IconKind kind)
{
    return kind == IconKind::Icons ? 1 : 2;
}

std::optional<std::vector<IconDirectoryEntry>> readIcoDirectory(const ByteSource& source,
                                                                IconKind kind)
{
    const auto bytes = source.readBytes(0, kDirectoryHeaderSize);
    const auto header = bytes ? IconDirHeader::read(*bytes) : std::nullopt;
    // The header is the file's only signature: its type (1 icon, 2 cursor) and at least one
    // entry, with the reserved word 0 (when a sloppy writer set it, the first image must lie
    // inside the file).
    if (!header || header->type != iconFileType(kind) || header->count == 0)
        return std::nullopt;
    const uint16_t claimed = header->count;
    const uint64_t count = entriesThatFit(claimed, source.size(), kIcoEntrySize);
    if (!source.charge(Work::EntryVisited, count))
        return std::nullopt;
    const auto table = source.readBytes(kDirectoryHeaderSize, count * kIcoEntrySize);
    if (!table)
        return std::nullopt;
    std::vector<IconDirectoryEntry> entries;
    entries.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto entry = IcoDirEntry::read(std::span(*table).subspan(size_t(i * kIcoEntrySize)));
        if (entry)
            entries.push_back({entry->fields, source.clip(entry->offset, entry->bytes())});
        else
            entries.push_back({});
    }
    if (header->reserved != 0
        && (entries.empty() || !entries[0].image || entries[0].image->length == 0))
        return std::nullopt;
    // An icon file counts as one icon even when the table was cut short.
    return entries;
}

std::vector<GroupEntry> readGroupEntries(const ByteSource& source, ByteRange group, IconKind kind)
{
    std::vector<GroupEntry> entries;
    const auto bytes = source.readBytes(group.offset, std::min(group.length, kDirectoryHeaderSize));
    const auto header = bytes ? IconDirHeader::read(*bytes) : std::nullopt;
    if (!header)
        return entries;
    const uint64_t count = entriesThatFit(header->count, group.length, kGroupEntrySize);
    if (!source.charge(Work::EntryVisited, count))
        return entries;
    const auto table =
        source.readBytes(group.offset + kDirectoryHeaderSize, count * kGroupEntrySize);
    if (!table)
        return entries;
    entries.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto entry =
            readGroupEntry(std::span(*table).subspan(size_t(i * kGroupEntrySize)), kind);
        if (!entry)
            break;
        entries.push_back(*entry);
    }
    return entries;
}

} // namespace glyph
