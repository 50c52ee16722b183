#include "platform/shell/formats/NeResources.h"

#include "platform/shell/formats/ByteReader.h"
#include "platform/shell/formats/DosStub.h"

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
            const auto typeInfo = source_.readBytes(at, 8);
            if (!typeInfo)
                break;
            const ByteReader t(*typeInfo);
            const uint16_t typeId = *t.u16(0);
            const uint16_t count = *t.u16(2);
            if (typeId == 0)
                break;
            at += 8;
            // Every entry of the block counts once towards the cap, read or skipped.
            const uint64_t entries = std::min<uint64_t>(count, kMaxEntriesPerWalk - entriesSeen);
            entriesSeen += entries;
            if (typeId == (kIntegerIdFlag | type)) {
                for (uint64_t i = 0; i < entries && found.size() < limit; ++i) {
                    const auto nameInfo = source_.readBytes(at + i * 12, 12);
                    if (!nameInfo)
                        return found;
                    const ByteReader n(*nameInfo);
                    auto name = resourceName(*n.u16(6));
                    if (!name)
                        continue;
                    found.push_back({std::move(*name), source_.clip(uint64_t(*n.u16(0)) << shift_,
                                                                    uint64_t(*n.u16(2)) << shift_)});
                }
            }
            if (entriesSeen >= kMaxEntriesPerWalk || found.size() >= limit)
                break;
            at += uint64_t(count) * 12;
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
        if (!length)
            return std::nullopt;
        const ByteRange chars{table_ + id + 1, (*length)[0]};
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
    const auto header = source.readBytes(*ne, 0x28);
    if (!header)
        return nullptr;
    const uint16_t tableOffset = *ByteReader(*header).u16(0x24);
    if (tableOffset == 0)
        return nullptr;
    const uint64_t table = *ne + tableOffset;
    const auto shiftBytes = source.readBytes(table, 2);
    if (!shiftBytes)
        return nullptr;
    const uint16_t shift = *ByteReader(*shiftBytes).u16(0);
    if (shift > kMaxAlignmentShift)
        return nullptr;
    return std::make_unique<NeResourceDirectory>(source, table, shift);
}

} // namespace glyph
