#pragma once
// Undoing a PNG row's filter (none, sub, up, average, Paeth), in place.

#include <cstddef>
#include <cstdint>
#include <span>

namespace glyph {

// Un-filters `row` (the row's bytes after its filter byte) by `filter`, given `previous`, the row
// above already un-filtered (all zeros for a pass's first row; as long as `row`), and `bpp`, the
// bytes of one pixel (at least 1: sub-byte depths count as 1). False for a filter type that is
// not one of the five.
bool unfilterRow(uint8_t filter, std::span<uint8_t> row, std::span<const uint8_t> previous,
                 size_t bpp);

// Un-filters consecutive rows of one pass as the image data holds them (each row's filter byte,
// then its bytes; `rows` holds whole rows), given `previous` as above (its size is a row's bytes):
// the same bytes as one unfilterRow call per row, faster where two or three Paeth rows follow
// each other. False at the first filter type that is not one of the five.
bool unfilterRows(std::span<uint8_t> rows, std::span<const uint8_t> previous, size_t bpp);

} // namespace glyph
