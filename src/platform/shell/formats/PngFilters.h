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

// Un-filters two consecutive rows of one pass, `row` by `filter` and then `next` (as long) by
// `nextFilter`: the same bytes as two calls of unfilterRow, faster where both rows are Paeth.
bool unfilterRows(uint8_t filter, std::span<uint8_t> row, uint8_t nextFilter,
                  std::span<uint8_t> next, std::span<const uint8_t> previous, size_t bpp);

} // namespace glyph
