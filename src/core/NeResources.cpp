#include "core/NeResources.h"

#include "core/DosStub.h"
#include "core/Structures.h"

#include <algorithm>

namespace glyph {
namespace {

// A hostile table may chain type blocks to the end of a large file; these caps keep the walk
// short (real files have a dozen types and a few thousand resources at most).
constexpr uint32_t kMaxTypeBlocks = 65536;
constexpr uint64_t kMaxEntriesPerWalk = 1u << 20;
// Offsets and lengths are counted in units of 1 << shift; larger shifts are not real files.
constexpr uint16_t kMaxAlignmentShift = 24;

constexpr uint16_t kIntegerIdFlag = 0x8000;

class NeResourceDirectory final : public ResourceDirectory {
public:
    NeResourceDirectory(const ByteSource& source, uint64_t table, uint16_t shift)
        : source_(source), table_(table), shift_(shift)
    {
    }

    std::vector<NamedResource> list(uint16_t type, size_t limit) const override
    {
        std::vector<NamedResource> found;
        uint64_t at = table_ + 2;
        uint64_t entriesSeen = 0;
        for (uint32_t block = 0; block < kMaxTypeBlocks; ++block) {
            if (!source_.charge(Work::EntryVisited, 1))
                break;
            const auto bytes = source_.readBytes(at, NeTypeInfo::kSize);
            const auto typeInfo = bytes ? NeTypeInfo::read(*bytes) : std::nullopt;
            if (!typeInfo || typeInfo->typeId == 0)
                break;
            const uint16_t typeId = typeInfo->typeId;
            const uint16_t count = typeInfo->count;
            at += 8;
            // Every entry of the block counts once towards the cap, read or skipped.
            const uint64_t entries = std::min<uint64_t>(count, kMaxEntriesPerWalk - entriesSeen);
            entriesSeen += entries;
            if (typeId == (kIntegerIdFlag | type)) {
                for (uint64_t i = 0; i < entries && found.size() < limit; ++i) {
                    if (!source_.charge(Work::EntryVisited, 1))
                        return found;
                    const auto bytes =
                        source_.readBytes(at + i * NeNameInfo::kSize, NeNameInfo::kSize);
                    const auto nameInfo = bytes ? NeNameInfo::read(*bytes) : std::nullopt;
                    if (!nameInfo)
                        return found;
                    auto name = resourceName(nameInfo->id);
                    if (!name)
                        continue;
                    found.push_back(
                        {std::move(*name), source_.clip(uint64_t(nameInfo->offset) << shift_,
                                                        uint64_t(nameInfo->length) << shift_)});
                }
            }
            if (entriesSeen >= kMaxEntriesPerWalk || found.size() >= limit)
                break;
            at += uint64_t(count) * NeNameInfo::kSize;
        }
        return found;
    }

private:
    // An integer ID, or a length-prefixed string at an offset from the start of the table.
    std::optional<ResourceName> resourceName(uint16_t id) const
    {
        if (id & kIntegerIdFlag)
            return ResourceName(uint16_t(id & ~kIntegerIdFlag));
        const auto length = source_.readBytes(table_ + id, 1);
        if (!length || length->empty())
            return std::nullopt;
        const ByteRange chars{table_ + id + 1, length->front()};
        if (!source_.contains(chars.offset, chars.length))
            return std::nullopt;
        return ResourceName(StoredName{chars, false});
    }

    const ByteSource& source_;
    uint64_t table_;
    uint16_t shift_;
};

} // namespace

std::unique_ptr<ResourceDirectory> openNeResources(const ByteSource& source)
{
    const auto ne = findNewHeader(source, "NE");
    if (!ne)
        return nullptr;
    const auto headerBytes = source.readBytes(*ne, NeHeader::kSize);
    const auto header = headerBytes ? NeHeader::read(*headerBytes) : std::nullopt;
    if (!header || header->resourceTable == 0)
        return nullptr;
    const uint64_t table = *ne + header->resourceTable;
    const auto shiftBytes = source.readBytes(table, Word::kSize);
    const auto shift = shiftBytes ? Word::read(*shiftBytes) : std::nullopt;
    if (!shift || shift->value > kMaxAlignmentShift)
        return nullptr;
    return std::make_unique<NeResourceDirectory>(source, table, shift->value);
}

} // namespace glyph
