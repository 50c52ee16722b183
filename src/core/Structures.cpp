/*
 * Picks the needed fields of PE, NE, icon and PNG structures out of raw bytes, at fixed offsets
 * from the start of the span, which the caller must place on the structure's first byte. Each read
 * passes readFields a size and a lambda that builds the struct through a FieldReader. The readers
 * share no state and can be called in any order. Only the optional header and the PNG header are
 * failed for their content; elsewhere signatures, counts and offsets are handed on as stored, for
 * the caller to judge.
 */
#include "core/Structures.h"

#include <algorithm>
#include <array>

namespace glyph {

std::optional<DosHeader> DosHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<DosHeader>(bytes, DosHeader::kSize, [](FieldReader& f) {
        return DosHeader{f.u8(0), f.u8(1), f.u32(0x3C)};
    });
}

std::optional<CoffHeader> CoffHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<CoffHeader>(bytes, CoffHeader::kSize, [](FieldReader& f) {
        // Offsets count from the Machine field, so the span must start after the four signature
        // bytes.
        return CoffHeader{f.u16(2), f.u16(16)};
    });
}

uint64_t OptionalHeader::sizeNeeded(uint16_t magic)
{
    // The fixed part is 96 or 112 bytes, then come directories of 8 bytes each (address and size).
    // Three of them make 120 bytes for PE32 and 136 for PE32+.
    return magic == kPe32 ? 96 + 3 * 8 : magic == kPe32Plus ? 112 + 3 * 8 : 0;
}

std::optional<OptionalHeader> OptionalHeader::read(std::span<const uint8_t> bytes)
{
    // Only the magic's two bytes are asked for at first, since the size of the rest depends on it.
    return readFields<OptionalHeader>(bytes, 2, [](FieldReader& f) {
        OptionalHeader h;
        h.magic = f.u16(0);
        const uint64_t directories = h.magic == kPe32 ? 96 : 112;
        if (!sizeNeeded(h.magic))
            f.fail(); // another magic: no header of ours
        // Asks for the third directory whole, though only its address is read: in PE32 that
        // address ends at 116, the range at 120.
        f.need(0, sizeNeeded(h.magic));
        // The count is the last field before the directories, at 92 or 108. It does not affect the
        // read of resourceRva, so the caller has to tell from it whether a third directory is
        // declared.
        h.directoryCount = f.u32(directories - 4);
        h.resourceRva = f.u32(directories + 2 * 8);
        return h;
    });
}

std::optional<SectionHeader> SectionHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<SectionHeader>(bytes, SectionHeader::kSize, [](FieldReader& f) {
        // Starts after the 8-byte name. The four values have one type and fill the members by
        // position, so a swap here or in the struct would still compile.
        return SectionHeader{f.u32(8), f.u32(12), f.u32(16), f.u32(20)};
    });
}

std::optional<ResourceDirectoryHeader> ResourceDirectoryHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<ResourceDirectoryHeader>(
        bytes, ResourceDirectoryHeader::kSize, [](FieldReader& f) {
            return ResourceDirectoryHeader{f.u16(12), f.u16(14)};
        });
}

std::optional<ResourceDirectoryEntry> ResourceDirectoryEntry::read(std::span<const uint8_t> bytes)
{
    return readFields<ResourceDirectoryEntry>(bytes, ResourceDirectoryEntry::kSize,
                                              [](FieldReader& f) {
                                                  // Both words stay raw: in the PE format the top bit
                                                  // of the first marks a string name, that of the
                                                  // second a subdirectory.
                                                  return ResourceDirectoryEntry{f.u32(0), f.u32(4)};
                                              });
}

std::optional<ResourceDataEntry> ResourceDataEntry::read(std::span<const uint8_t> bytes)
{
    return readFields<ResourceDataEntry>(bytes, ResourceDataEntry::kSize, [](FieldReader& f) {
        // The first field is a relative virtual address, not a file offset; SectionMap::fileOffset
        // does that conversion.
        return ResourceDataEntry{f.u32(0), f.u32(4)};
    });
}

std::optional<Word> Word::read(std::span<const uint8_t> bytes)
{
    return readFields<Word>(bytes, Word::kSize, [](FieldReader& f) { return Word{f.u16(0)}; });
}

std::optional<NeHeader> NeHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<NeHeader>(bytes, NeHeader::kSize,
                                [](FieldReader& f) { return NeHeader{f.u16(0x24)}; });
}

std::optional<NeTypeInfo> NeTypeInfo::read(std::span<const uint8_t> bytes)
{
    return readFields<NeTypeInfo>(bytes, NeTypeInfo::kSize, [](FieldReader& f) {
        // A type ID of 0 ends the table and needs no count after it.
        NeTypeInfo t{f.u16(0), 0};
        if (t.typeId != 0)
            t.count = f.u16(2);
        return t;
    });
}

std::optional<NeNameInfo> NeNameInfo::read(std::span<const uint8_t> bytes)
{
    return readFields<NeNameInfo>(bytes, NeNameInfo::kSize, [](FieldReader& f) {
        // The flags at offset 4 are skipped.
        return NeNameInfo{f.u16(0), f.u16(2), f.u16(6)};
    });
}

std::optional<IconDirHeader> IconDirHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<IconDirHeader>(bytes, IconDirHeader::kSize, [](FieldReader& f) {
        return IconDirHeader{f.u16(0), f.u16(2), f.u16(4)};
    });
}

namespace {
IconEntryFields entryFields(FieldReader& f)
{
    // File and group entries agree in these 12 bytes and part after them: a 4-byte offset makes 16
    // bytes, a 2-byte ID makes 14. A stored width or height of 0 means 256 in the icon format and
    // is kept as 0 here.
    return IconEntryFields{f.u8(0), f.u8(1), f.u8(2), f.u8(3), f.u16(4), f.u16(6), f.u32(8)};
}
} // namespace

std::optional<IcoDirEntry> IcoDirEntry::read(std::span<const uint8_t> bytes)
{
    return readFields<IcoDirEntry>(bytes, IcoDirEntry::kSize, [](FieldReader& f) {
        return IcoDirEntry{entryFields(f), f.u32(12)};
    });
}

std::optional<GroupDirEntry> GroupDirEntry::read(std::span<const uint8_t> bytes)
{
    return readFields<GroupDirEntry>(bytes, GroupDirEntry::kSize, [](FieldReader& f) {
        return GroupDirEntry{entryFields(f), f.u16(12)};
    });
}

std::optional<CursorGroupDirEntry> CursorGroupDirEntry::read(std::span<const uint8_t> bytes)
{
    return readFields<CursorGroupDirEntry>(bytes, CursorGroupDirEntry::kSize, [](FieldReader& f) {
        return CursorGroupDirEntry{f.u16(0), f.u16(2), f.u16(4), f.u16(6), f.u32(8), f.u16(12)};
    });
}

std::optional<CursorHotspot> CursorHotspot::read(std::span<const uint8_t> bytes)
{
    return readFields<CursorHotspot>(bytes, CursorHotspot::kSize, [](FieldReader& f) {
        return CursorHotspot{f.u16(0), f.u16(2)};
    });
}

std::optional<BitmapInfoHeader> BitmapInfoHeader::read(std::span<const uint8_t> bytes)
{
    return readFields<BitmapInfoHeader>(bytes, BitmapInfoHeader::kSize, [](FieldReader& f) {
        BitmapInfoHeader h;
        h.headerSize = f.u32(0);
        h.width = f.i32(4);
        // Signed, because a negative height marks a bitmap stored top row first.
        h.height = f.i32(8);
        h.bitCount = f.u16(14);
        h.compression = f.u32(16);
        h.coloursUsed = f.u32(32);
        return h;
    });
}

std::optional<PngHeader> PngHeader::read(std::span<const uint8_t> bytes)
{
    constexpr uint32_t kIhdr = 0x49484452u; // "IHDR"
    return readFields<PngHeader>(bytes, PngHeader::kSize, [&](FieldReader& f) {
        // Signature, then the IHDR chunk: length, type, width, height, depth, colour type.
        PngHeader h;
        // ok() has to come first: std::equal reads eight bytes straight from the span, without the
        // FieldReader's bounds checks.
        if (!f.ok() || !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())
            || f.u32be(12) != kIhdr)
            f.fail();
        // PNG stores its integers big-endian, unlike the other structures here.
        h.width = f.u32be(16);
        h.height = f.u32be(20);
        h.bitDepth = f.u8(24);
        h.colourType = f.u8(25);
        return h;
    });
}

} // namespace glyph
