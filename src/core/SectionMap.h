#pragma once
// Where a PE file's relative virtual addresses lie in the file: the section table resolved once,
// so that finding the section of an address takes O(log n) however many sections the file
// declares (it may declare 65,535, and every resource's data entry needs one lookup).

#include <cstdint>
#include <optional>
#include <vector>

namespace glyph {

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t virtualSpan = 0; // max(VirtualSize, SizeOfRawData)
    uint32_t rawOffset = 0;
};

class SectionMap {
public:
    // `sections` in table order. Where sections overlap, an address belongs to the first of them
    // in the table, as a walk of the table would find it.
    explicit SectionMap(const std::vector<Section>& sections);

    // The file offset of `rva`: its place in the section that holds it; nullopt when none does.
    std::optional<uint64_t> fileOffset(uint32_t rva) const;

private:
    // [start, end) of the address space owned by one section, sorted and disjoint.
    struct Span {
        uint64_t start;
        uint64_t end;
        uint32_t virtualAddress;
        uint32_t rawOffset;
    };
    std::vector<Span> spans_;
};

} // namespace glyph
