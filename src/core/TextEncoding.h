#pragma once
// Resource names stored as UTF-16 little-endian, turned into UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace glyph {

// Unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::string utf16LeToUtf8(std::span<const uint8_t> bytes);

} // namespace glyph
