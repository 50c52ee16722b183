#pragma once
// A decoded image in plain C++: rows top first, each pixel 0xAARRGGBB, not premultiplied.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glyph {

struct ArgbPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

} // namespace glyph
