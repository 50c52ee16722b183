#include "platform/shell/formats/PeResources.h"

#include "platform/shell/formats/ByteReader.h"
#include "platform/shell/formats/DosStub.h"

#include <unordered_set>

namespace glyph {
namespace {

// The tree has exactly three levels (type, name, language). A file may claim up to 131,070
// entries per directory; these caps keep a hostile tree's walk short.
constexpr uint32_t kMaxEntriesPerDirectory = 65536;
constexpr uint32_t kMaxEntriesPerWalk = 1u << 20;

constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameIsStringFlag = 0x80000000u;

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t virtualSpan = 0; // max(VirtualSize, SizeOfRawData)
    uint32_t rawOffset = 0;
};

// The file offset of a relative virtual address: its place in the section that holds it.
std::optional<uint64_t> fileOffset(const std::vector<Section>& sections, uint32_t rva)
{
    for (const Section& s : sections) {
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.virtualSpan)
            return uint64_t(s.rawOffset) + (rva - s.virtualAddress);
    }
    return std::nullopt;
}

struct DirectoryEntry {
    uint32_t name = 0;
    uint32_t target = 0;
};

class PeResourceDirectory final : public ResourceDirectory {
public:
    PeResourceDirectory(const ByteSource& source, std::vector<Section> sections, uint64_t root)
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
        const std::vector<DirectoryEntry> names = entries(walk, *typeDirectory);
        found.reserve(names.size());
        walk.visited.reserve(walk.visited.size() + names.size());
        for (const DirectoryEntry& entry : names) {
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
    std::vector<DirectoryEntry> entries(Walk& walk, uint32_t offset) const
    {
        std::vector<DirectoryEntry> result;
        if (!walk.visited.insert(offset).second)
            return result;
        const uint64_t at = root_ + offset;
        const auto header = source_.readBytes(at, 16);
        if (!header)
            return result;
        const ByteReader h(*header);
        uint64_t count = uint64_t(*h.u16(12)) + *h.u16(14);
        count = std::min<uint64_t>(count, kMaxEntriesPerDirectory);
        count = std::min<uint64_t>(count, kMaxEntriesPerWalk - walk.entriesRead);
        const uint64_t available = source_.size() > at + 16 ? (source_.size() - at - 16) / 8 : 0;
        count = std::min(count, available);
        walk.entriesRead += uint32_t(count);
        const auto bytes = source_.readBytes(at + 16, count * 8);
        if (!bytes)
            return result;
        const ByteReader r(*bytes);
        result.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i)
            result.push_back({*r.u32(i * 8), *r.u32(i * 8 + 4)});
        return result;
    }

    std::optional<uint32_t> findType(Walk& walk, uint16_t type) const
    {
        for (const DirectoryEntry& entry : entries(walk, 0)) {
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
        const auto length = source_.readBytes(at, 2);
        if (!length)
            return std::nullopt;
        const ByteRange chars{at + 2, uint64_t(*ByteReader(*length).u16(0)) * 2};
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
        const auto header = source_.readBytes(at, 16);
        if (!header)
            return std::nullopt;
        const ByteReader h(*header);
        const uint32_t count = uint32_t(*h.u16(12)) + *h.u16(14);
        for (uint32_t i = 0; i < count && walk.entriesRead < kMaxEntriesPerWalk; ++i) {
            ++walk.entriesRead;
            const auto entry = source_.readBytes(at + 16 + uint64_t(i) * 8, 8);
            if (!entry)
                return std::nullopt;
            const uint32_t target = *ByteReader(*entry).u32(4);
            if (target & kSubdirectoryFlag)
                continue; // a fourth level: not a language, look further
            const auto dataEntry = source_.readBytes(root_ + target, 16);
            if (!dataEntry)
                continue;
            const ByteReader d(*dataEntry);
            return dataRange(*d.u32(0), *d.u32(4));
        }
        return std::nullopt;
    }

    std::optional<ByteRange> dataRange(uint32_t rva, uint32_t size) const
    {
        const auto offset = fileOffset(sections_, rva);
        if (!offset)
            return std::nullopt;
        return source_.clip(*offset, size);
    }

    const ByteSource& source_;
    std::vector<Section> sections_;
    uint64_t root_;
};

} // namespace

std::unique_ptr<ResourceDirectory> openPeResources(const ByteSource& source)
{
    const auto pe = findNewHeader(source, std::string_view("PE\0\0", 4));
    if (!pe)
        return nullptr;
    const auto fileHeader = source.readBytes(*pe + 4, 20);
    if (!fileHeader)
        return nullptr;
    const ByteReader coff(*fileHeader);
    const uint16_t sectionCount = *coff.u16(2);
    const uint16_t optionalHeaderSize = *coff.u16(16);

    // Only the start of the optional header is needed: its magic, the number of data
    // directories and the resource directory (the third).
    const uint64_t optionalHeader = *pe + 24;
    const auto magicBytes = source.readBytes(optionalHeader, 2);
    if (!magicBytes)
        return nullptr;
    const uint16_t magic = *ByteReader(*magicBytes).u16(0);
    uint64_t directoryCountAt = 0, directoriesAt = 0;
    if (magic == 0x10b) {
        directoryCountAt = 92;
        directoriesAt = 96;
    } else if (magic == 0x20b) {
        directoryCountAt = 108;
        directoriesAt = 112;
    } else {
        return nullptr;
    }
    const auto header = source.readBytes(optionalHeader, directoriesAt + 3 * 8);
    if (!header)
        return nullptr;
    const ByteReader opt(*header);
    if (*opt.u32(directoryCountAt) < 3)
        return nullptr;
    const uint32_t resourceRva = *opt.u32(directoriesAt + 2 * 8);
    if (resourceRva == 0)
        return nullptr;

    // The section table: as many entries as lie inside the file.
    const uint64_t sectionsAt = optionalHeader + optionalHeaderSize;
    const uint64_t available = source.size() > sectionsAt ? (source.size() - sectionsAt) / 40 : 0;
    const uint64_t count = std::min<uint64_t>(sectionCount, available);
    const auto table = source.readBytes(sectionsAt, count * 40);
    if (!table)
        return nullptr;
    const ByteReader t(*table);
    std::vector<Section> sections;
    sections.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t e = i * 40;
        sections.push_back(
            {*t.u32(e + 12), std::max(*t.u32(e + 8), *t.u32(e + 16)), *t.u32(e + 20)});
    }
    const auto root = fileOffset(sections, resourceRva);
    if (!root || !source.contains(*root, 16))
        return nullptr;
    return std::make_unique<PeResourceDirectory>(source, std::move(sections), *root);
}

} // namespace glyph
