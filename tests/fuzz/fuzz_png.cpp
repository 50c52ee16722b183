// Feeds any bytes to the Qt-free PNG path: the decoder, the fit into both icon sizes, and the
// encoder, whose output must decode back to the same pixels.

#include "platform/shell/formats/PngCodec.h"
#include "platform/shell/formats/Scaler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto decoded = glyph::decodePngPixels(std::span<const uint8_t>(data, size));
    if (!decoded)
        return 0;
    for (int side : {32, 16}) {
        const glyph::ArgbPixels fitted = glyph::fitPremultipliedToSquare(*decoded, side);
        if (fitted.width != side || fitted.height != side)
            std::abort();
    }
    const auto encoded = glyph::encodePngPixels(*decoded);
    if (!encoded)
        std::abort();
    const auto again = glyph::decodePngPixels(*encoded);
    if (!again || again->pixels != decoded->pixels)
        std::abort();
    return 0;
}
