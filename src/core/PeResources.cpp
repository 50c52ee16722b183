#include "core/PeResources.h"

#include "core/DosStub.h"
#include "core/SectionMap.h"
#include "core/Structures.h"

#include <unordered_set>

namespace glyph {
namespace {

// The tree has exactly three levels (type, name, language). A file may claim up to 131,070
// entries per directory; these caps keep a hostile tree's walk short.
constexpr uint32_t kMaxEntriesPerDirectory = 65536;
constexpr uint32_t kMaxEntriesPerWalk = 1u << 20;

constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameIsStringFlag = 0x80000000u;

class PeResourceDirectory final : public ResourceDirectory {
public:
    PeResourceDirectory(const ByteSource& source, SectionMap sections, uint64_t root)
        : source_(source), sections_(std::move(sections)), root_(root)
    {
    }

    std::vector<NamedResource> list(uint16_t type, size_t limit) const override
    {
        Walk walk;
        std::vector<NamedResource> found;
        const auto typeDirectory = findType(walk, type);
        if (!typeDirectory)
            return found;
        const std::vector<ResourceDirectoryEntry> names = entries(walk, *typeDirectory);
        found.reserve(names.size());
        walk.visited.reserve(walk.visited.size() + names.size());
        for (const ResourceDirectoryEntry& entry : names) {
            if (found.size() >= limit)
                break;
            if (!(entry.target & kSubdirectoryFlag))
                continue; // a name must lead to its languages
            auto name = resourceName(entry.name);
            if (!name)
                continue;
            auto data = firstLanguage(walk, entry.target & ~kSubdirectoryFlag);
            if (!data)
                continue;
            found.push_back({std::move(*name), *data});
        }
        return found;
    }

private:
    // State of one walk: the directories seen (a directory reached twice is a loop or a shared
    // subtree, and is not read again) and the entries read so far.
    struct Walk {
        std::unordered_set<uint32_t> visited;
        uint32_t entriesRead = 0;
    };

    // The entries of the directory at `offset` from the root, as many as lie inside the file,
    // within the caps; empty for a directory already visited.
    std::vector<ResourceDirectoryEntry> entries(Walk& walk, uint32_t offset) const
    {
        std::vector<ResourceDirectoryEntry> result;
        if (!walk.visited.insert(offset).second)
            return result;
        const uint64_t at = root_ + offset;
        const auto header = directoryHeader(at);
        if (!header)
            return result;
        uint64_t count = uint64_t(header->namedEntries) + header->idEntries;
        count = std::min<uint64_t>(count, kMaxEntriesPerDirectory);
        count = std::min<uint64_t>(count, kMaxEntriesPerWalk - walk.entriesRead);
        const uint64_t entriesAt = at + ResourceDirectoryHeader::kSize;
        const uint64_t available = source_.size() > entriesAt ? (source_.size() - entriesAt)
                                                                    / ResourceDirectoryEntry::kSize
                                                              : 0;
        count = std::min(count, available);
        walk.entriesRead += uint32_t(count);
        if (!source_.charge(Work::EntryVisited, count))
            return result;
        const auto bytes = source_.readBytes(entriesAt, count * ResourceDirectoryEntry::kSize);
        if (!bytes)
            return result;
        result.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i) {
            const auto entry = ResourceDirectoryEntry::read(
                std::span(*bytes).subspan(size_t(i * ResourceDirectoryEntry::kSize)));
            if (!entry)
                break;
            result.push_back(*entry);
        }
        return result;
    }

    std::optional<ResourceDirectoryHeader> directoryHeader(uint64_t at) const
    {
        const auto bytes = source_.readBytes(at, ResourceDirectoryHeader::kSize);
        return bytes ? ResourceDirectoryHeader::read(*bytes) : std::nullopt;
    }

    std::optional<uint32_t> findType(Walk& walk, uint16_t type) const
    {
        for (const ResourceDirectoryEntry& entry : entries(walk, 0)) {
            if (entry.name == type && (entry.target & kSubdirectoryFlag))
                return entry.target & ~kSubdirectoryFlag;
        }
        return std::nullopt;
    }

    std::optional<ResourceName> resourceName(uint32_t name) const
    {
        if (!(name & kNameIsStringFlag)) {
            if (name > 0xFFFF)
                return std::nullopt;
            return ResourceName(uint16_t(name));
        }
        const uint64_t at = root_ + (name & ~kNameIsStringFlag);
        const auto bytes = source_.readBytes(at, Word::kSize);
        const auto length = bytes ? Word::read(*bytes) : std::nullopt;
        if (!length)
            return std::nullopt;
        const ByteRange chars{at + 2, uint64_t(length->value) * 2};
        if (!source_.contains(chars.offset, chars.length))
            return std::nullopt;
        return ResourceName(StoredName{chars, true});
    }

    // The data of the first language under a name that leads to data inside the file's headers:
    // nullopt when there is none; a NamedResource::data of nullopt when its bytes lie outside.
    std::optional<std::optional<ByteRange>> firstLanguage(Walk& walk, uint32_t offset) const
    {
        if (!walk.visited.insert(offset).second)
            return std::nullopt;
        const uint64_t at = root_ + offset;
        const auto header = directoryHeader(at);
        if (!header)
            return std::nullopt;
        const uint32_t count = uint32_t(header->namedEntries) + header->idEntries;
        for (uint32_t i = 0; i < count && walk.entriesRead < kMaxEntriesPerWalk; ++i) {
            ++walk.entriesRead;
            if (!source_.charge(Work::EntryVisited, 1))
                return std::nullopt;
            const auto entryBytes = source_.readBytes(
                at + ResourceDirectoryHeader::kSize + uint64_t(i) * ResourceDirectoryEntry::kSize,
                ResourceDirectoryEntry::kSize);
            const auto entry =
                entryBytes ? ResourceDirectoryEntry::read(*entryBytes) : std::nullopt;
            if (!entry)
                return std::nullopt;
            if (entry->target & kSubdirectoryFlag)
                continue; // a fourth level: not a language, look further
            const auto dataBytes =
                source_.readBytes(root_ + entry->target, ResourceDataEntry::kSize);
            const auto data = dataBytes ? ResourceDataEntry::read(*dataBytes) : std::nullopt;
            if (!data)
                continue;
            return dataRange(data->rva, data->size);
        }
        return std::nullopt;
    }

    std::optional<ByteRange> dataRange(uint32_t rva, uint32_t size) const
    {
        const auto offset = sections_.fileOffset(rva);
        if (!offset)
            return std::nullopt;
        return source_.clip(*offset, size);
    }

    const ByteSource& source_;
    SectionMap sections_;
    uint64_t root_;
};

} // namespace

std::unique_ptr<ResourceDirectory> openPeResources(const ByteSource& source)
{
    const auto pe = findNewHeader(source, std::string_view("PE\0\0", 4));
    if (!pe)
        return nullptr;
    const auto coffBytes = source.readBytes(*pe + 4, CoffHeader::kSize);
    const auto coff = coffBytes ? CoffHeader::read(*coffBytes) : std::nullopt;
    if (!coff)
        return nullptr;

    // Only the start of the optional header is needed: its magic, the number of data
    // directories and the resource directory (the third).
    const uint64_t optionalHeader = *pe + 24;
    const auto magicBytes = source.readBytes(optionalHeader, Word::kSize);
    const auto magic = magicBytes ? Word::read(*magicBytes) : std::nullopt;
    if (!magic || !OptionalHeader::sizeNeeded(magic->value))
        return nullptr;
    const auto headerBytes =
        source.readBytes(optionalHeader, OptionalHeader::sizeNeeded(magic->value));
    const auto header = headerBytes ? OptionalHeader::read(*headerBytes) : std::nullopt;
    if (!header || header->directoryCount < 3 || header->resourceRva == 0)
        return nullptr;
    const uint32_t resourceRva = header->resourceRva;

    // The section table: as many entries as lie inside the file.
    const uint64_t sectionsAt = optionalHeader + coff->optionalHeaderSize;
    const uint64_t available =
        source.size() > sectionsAt ? (source.size() - sectionsAt) / SectionHeader::kSize : 0;
    const uint64_t count = std::min<uint64_t>(coff->sectionCount, available);
    // Each header is visited once to read it and once more to sort it into the map.
    if (!source.charge(Work::EntryVisited, count, 2))
        return nullptr;
    const auto table = source.readBytes(sectionsAt, count * SectionHeader::kSize);
    if (!table)
        return nullptr;
    std::vector<Section> sections;
    sections.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const auto s =
            SectionHeader::read(std::span(*table).subspan(size_t(i * SectionHeader::kSize)));
        if (!s)
            return nullptr;
        sections.push_back({s->virtualAddress, std::max(s->virtualSize, s->rawSize), s->rawOffset});
    }
    SectionMap map(sections);
    const auto root = map.fileOffset(resourceRva);
    if (!root || !source.contains(*root, ResourceDirectoryHeader::kSize))
        return nullptr;
    return std::make_unique<PeResourceDirectory>(source, std::move(map), *root);
}

} // namespace glyph
