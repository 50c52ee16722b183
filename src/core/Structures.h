#pragma once
// The on-disk structures of PE, NE and icon files that the readers use, each read whole through
// a FieldReader: a structure exists only when every field of it lay inside the bytes given.

#include "core/ByteReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace glyph {

// IMAGE_DOS_HEADER: its signature and e_lfanew.
struct DosHeader {
    static constexpr uint64_t kSize = 0x40;
    uint8_t m = 0, z = 0;
    uint32_t newHeader = 0;
    static std::optional<DosHeader> read(std::span<const uint8_t> bytes);
};

// IMAGE_FILE_HEADER (after the "PE\0\0" signature).
struct CoffHeader {
    static constexpr uint64_t kSize = 20;
    uint16_t sectionCount = 0;
    uint16_t optionalHeaderSize = 0;
    static std::optional<CoffHeader> read(std::span<const uint8_t> bytes);
};

// What is needed of IMAGE_OPTIONAL_HEADER32/64: its magic, the number of data directories and the
// resource directory (the third).
struct OptionalHeader {
    static constexpr uint16_t kPe32 = 0x10b, kPe32Plus = 0x20b;
    // Bytes of the header up to the end of the resource directory, by magic; 0 for another magic.
    static uint64_t sizeNeeded(uint16_t magic);
    uint16_t magic = 0;
    uint32_t directoryCount = 0;
    uint32_t resourceRva = 0;
    static std::optional<OptionalHeader> read(std::span<const uint8_t> bytes);
};

// IMAGE_SECTION_HEADER: where a section lies in memory and in the file.
struct SectionHeader {
    static constexpr uint64_t kSize = 40;
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    static std::optional<SectionHeader> read(std::span<const uint8_t> bytes);
};

// IMAGE_RESOURCE_DIRECTORY: its entry counts.
struct ResourceDirectoryHeader {
    static constexpr uint64_t kSize = 16;
    uint16_t namedEntries = 0;
    uint16_t idEntries = 0;
    static std::optional<ResourceDirectoryHeader> read(std::span<const uint8_t> bytes);
};

// IMAGE_RESOURCE_DIRECTORY_ENTRY.
struct ResourceDirectoryEntry {
    static constexpr uint64_t kSize = 8;
    uint32_t name = 0;
    uint32_t target = 0;
    static std::optional<ResourceDirectoryEntry> read(std::span<const uint8_t> bytes);
};

// IMAGE_RESOURCE_DATA_ENTRY.
struct ResourceDataEntry {
    static constexpr uint64_t kSize = 16;
    uint32_t rva = 0;
    uint32_t size = 0;
    static std::optional<ResourceDataEntry> read(std::span<const uint8_t> bytes);
};

// A 16-bit count or length at the start of a structure (a PE resource name's length, an NE
// table's alignment shift).
struct Word {
    static constexpr uint64_t kSize = 2;
    uint16_t value = 0;
    static std::optional<Word> read(std::span<const uint8_t> bytes);
};

// The NE header: where its resource table lies (from the header's start).
struct NeHeader {
    static constexpr uint64_t kSize = 0x28;
    uint16_t resourceTable = 0;
    static std::optional<NeHeader> read(std::span<const uint8_t> bytes);
};

// An NE TYPEINFO block header.
struct NeTypeInfo {
    static constexpr uint64_t kSize = 8;
    uint16_t typeId = 0;
    uint16_t count = 0;
    static std::optional<NeTypeInfo> read(std::span<const uint8_t> bytes);
};

// An NE NAMEINFO entry.
struct NeNameInfo {
    static constexpr uint64_t kSize = 12;
    uint16_t offset = 0; // in alignment units
    uint16_t length = 0; // in alignment units
    uint16_t id = 0;
    static std::optional<NeNameInfo> read(std::span<const uint8_t> bytes);
};

// ICONDIR, and GRPICONDIR (the same six bytes).
struct IconDirHeader {
    static constexpr uint64_t kSize = 6;
    uint16_t reserved = 0;
    uint16_t type = 0;
    uint16_t count = 0;
    static std::optional<IconDirHeader> read(std::span<const uint8_t> bytes);
};

// The first 12 bytes of an ICONDIRENTRY and a GRPICONDIRENTRY, as stored. In a cursor file
// `planes` and `bitCount` hold the hotspot's x and y.
struct IconEntryFields {
    uint8_t width = 0, height = 0, colourCount = 0, reserved = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t bytes = 0;
    bool operator==(const IconEntryFields&) const = default;
};

// ICONDIRENTRY (and a cursor file's entry): its fields and where the image lies.
struct IcoDirEntry {
    static constexpr uint64_t kSize = 16;
    IconEntryFields fields;
    uint32_t offset = 0;
    uint32_t bytes() const { return fields.bytes; }
    static std::optional<IcoDirEntry> read(std::span<const uint8_t> bytes);
};

// GRPICONDIRENTRY: its fields and the image's RT_ICON ID.
struct GroupDirEntry {
    static constexpr uint64_t kSize = 14;
    IconEntryFields fields;
    uint16_t id = 0;
    static std::optional<GroupDirEntry> read(std::span<const uint8_t> bytes);
};

// A cursor group's entry (RT_GROUP_CURSOR): 16-bit width and height (the height counts the
// colour image and the mask), planes, depth, bytes (the hotspot's four included) and the
// RT_CURSOR ID.
struct CursorGroupDirEntry {
    static constexpr uint64_t kSize = 14;
    uint16_t width = 0, height = 0, planes = 0, bitCount = 0;
    uint32_t bytes = 0;
    uint16_t id = 0;
    static std::optional<CursorGroupDirEntry> read(std::span<const uint8_t> bytes);
};

// The hotspot that starts an RT_CURSOR resource, before its image.
struct CursorHotspot {
    static constexpr uint64_t kSize = 4;
    uint16_t x = 0, y = 0;
    static std::optional<CursorHotspot> read(std::span<const uint8_t> bytes);
};

// BITMAPINFOHEADER (or a longer version), with the bit-field masks that may follow it.
struct BitmapInfoHeader {
    static constexpr uint64_t kSize = 40;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    static std::optional<BitmapInfoHeader> read(std::span<const uint8_t> bytes);
};

// The eight bytes every PNG file begins with.
inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                         '\r', '\n', 0x1A, '\n'};

// A PNG's signature and IHDR chunk.
struct PngHeader {
    static constexpr uint64_t kSize = 26;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colourType = 0;
    static std::optional<PngHeader> read(std::span<const uint8_t> bytes);
};

} // namespace glyph
