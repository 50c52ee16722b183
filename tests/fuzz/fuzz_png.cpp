// Feeds any bytes to the Qt-free PNG path: the decoder (built to take any chunk's CRC, so that
// mutations reach it), held to libspng's decoding of the same bytes, pixel for pixel and refusal
// for refusal; then the fit into both icon sizes, and the encoder, whose output must decode back
// to the same pixels.

#include "core/PngCodec.h"
#include "core/Scaler.h"
#include "tests/support/png_reference/SpngReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const auto decoded = glyph::decodePngPixels(bytes);
    const auto expected = reference::spngDecode(bytes, true);
    if (decoded.has_value() != expected.has_value()
        || (decoded
            && (decoded->width != expected->width || decoded->pixels != expected->pixels))) {
        std::fprintf(stderr, "decoder %s, libspng %s\n", decoded ? "decodes" : "refuses",
                     expected ? "decodes" : "refuses");
        std::abort();
    }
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
