#pragma once
// What an icon image is, read from its own header: a PNG (told by its signature) or a DIB, its
// size and its colour depth. Directory entries are never consulted: real files list 0 x 0 entries
// that hold 194 x 313 images, PNGs as 8-bit and depths of 0.

#include "core/ByteSource.h"
#include "core/ImageFault.h"

#include <optional>
#include <span>

namespace glyph {

enum class ImageEncoding { Dib, Png };

struct ImageInfo {
    ImageEncoding encoding = ImageEncoding::Dib;
    int width = 0;
    int height = 0;
    // Bits per pixel: a DIB's biBitCount; a PNG's bit depth times its channels (8-bit RGBA is 32,
    // 8-bit palette 8, 8-bit grey with alpha 16, 8-bit RGB 24).
    int bpp = 0;
    bool operator==(const ImageInfo&) const = default;
};

// Bytes from the start of an image that probeImage needs at most.
constexpr uint64_t kImageProbeBytes = 64;

bool hasPngSignature(std::span<const uint8_t> head);

// `head` holds the image's first bytes (up to kImageProbeBytes), `length` its full size. nullopt
// for an image that cannot be decoded, with the reason in `fault` (when given): too short to hold
// its header or (for a DIB) its colour rows (cut short), a damaged PNG signature, a PNG header no
// PNG has or larger than kMaxImageSide (the PNG decoder's error), or a bitmap header this program
// does not decode (not an image).
std::optional<ImageInfo> probeImage(std::span<const uint8_t> head, uint64_t length,
                                    ImageFault* fault = nullptr);

// Reads the head of the image at `image` and probes it; a head that cannot be read is cut short,
// or over budget when the source's work meter refused reading it.
std::optional<ImageInfo> probeImage(const ByteSource& source, ByteRange image,
                                    ImageFault* fault = nullptr);

} // namespace glyph
