/*
 * Tells an image's encoding, size and depth from its first bytes, without decoding pixels. The PNG
 * signature decides the path: with it the PNG header is checked, without it the bytes are parsed
 * as a DIB header. Whatever fails a check on its path gives nullopt, and the other format is not
 * tried.
 */
#include "platform/shell/formats/ImageProbe.h"

#include "platform/shell/formats/ByteReader.h"
#include "platform/shell/formats/DibHeader.h"
#include "platform/shell/formats/Structures.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace glyph {
namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Channels per PNG colour type, and whether a bit depth is allowed for it.
std::optional<int> pngBitsPerPixel(uint8_t depth, uint8_t colourType)
{
    const auto oneOf = [depth](std::initializer_list<int> allowed) {
        return std::find(allowed.begin(), allowed.end(), depth) != allowed.end();
    };
    switch (colourType) {
    case 0: // grey
        return oneOf({1, 2, 4, 8, 16}) ? std::optional(depth) : std::nullopt;
    case 3: // palette
        return oneOf({1, 2, 4, 8}) ? std::optional(depth) : std::nullopt;
    case 2: // RGB
        // Depth counts bits per channel, so the three channels of RGB at depth 8 make 24 bits per
        // pixel.
        return oneOf({8, 16}) ? std::optional(depth * 3) : std::nullopt;
    case 4: // grey + alpha
        return oneOf({8, 16}) ? std::optional(depth * 2) : std::nullopt;
    case 6: // RGBA
        return oneOf({8, 16}) ? std::optional(depth * 4) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<ImageInfo> probePng(std::span<const uint8_t> head)
{
    const auto png = PngHeader::read(head);
    if (!png)
        return std::nullopt;
    // The range is checked before the sides are cast to int below.
    if (png->width < 1 || png->width > kMaxImageSide || png->height < 1
        || png->height > kMaxImageSide)
        return std::nullopt;
    const auto bpp = pngBitsPerPixel(png->bitDepth, png->colourType);
    if (!bpp)
        return std::nullopt;
    return ImageInfo{ImageEncoding::Png, int(png->width), int(png->height), *bpp};
}

} // namespace

bool hasPngSignature(std::span<const uint8_t> head)
{
    // The size test must come first, because std::equal reads as many bytes of `head` as the
    // signature has.
    return head.size() >= kPngSignature.size()
           && std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin());
}

std::optional<ImageInfo> probeImage(std::span<const uint8_t> head, uint64_t length)
{
    if (hasPngSignature(head))
        return probePng(head);
    const auto layout = parseDibHeader(ByteReader(head));
    // Compared with the image's full length, not with the head, which may be only its beginning: a
    // colour end of 1064 is refused for an image of 1000 bytes.
    if (!layout || layout->colourEnd() > length)
        return std::nullopt;
    return ImageInfo{ImageEncoding::Dib, layout->width, layout->height, layout->bpp};
}

std::optional<ImageInfo> probeImage(const ByteSource& source, ByteRange image)
{
    // Only these first bytes must lie inside the source, so passing the probe does not prove that
    // the rest of the image can be read.
    const auto head = source.readBytes(image.offset, std::min(image.length, kImageProbeBytes));
    if (!head)
        return std::nullopt;
    return probeImage(*head, image.length);
}

} // namespace glyph
