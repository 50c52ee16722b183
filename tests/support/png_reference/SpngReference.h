#pragma once
// The PNG decoder the extraction layer had before it decoded PNGs itself: libspng, given the same
// chunks (IHDR, PLTE, tRNS, IDAT and IEND, the others skipped), with the same leniency (a damaged
// tRNS dropped, anything else damaged refused). The tests and the fuzzer hold the project's own
// decoder to it, pixel for pixel and refusal for refusal.

#include "core/ArgbPixels.h"

#include <cstdint>
#include <optional>
#include <span>

namespace reference {

// `ignoreCrc`: take every chunk whatever its CRC (as the fuzzing build's decoder does).
std::optional<glyph::ArgbPixels> spngDecode(std::span<const uint8_t> png, bool ignoreCrc = false);

} // namespace reference
