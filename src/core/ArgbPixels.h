#pragma once
// A decoded image in plain C++: rows top first, each pixel 0xAARRGGBB, not premultiplied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace glyph {

struct ArgbPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decoded or rendered pixels shared by everyone who shows them (icons that name one image, the
// cache of renderings, the window's image lists); never modified once shared.
using SharedPixels = std::shared_ptr<const ArgbPixels>;

} // namespace glyph
