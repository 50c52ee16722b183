#include "core/ImageProbe.h"

#include "core/ByteReader.h"
#include "core/DibHeader.h"
#include "core/Structures.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace glyph {
namespace {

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
        return oneOf({8, 16}) ? std::optional(depth * 3) : std::nullopt;
    case 4: // grey + alpha
        return oneOf({8, 16}) ? std::optional(depth * 2) : std::nullopt;
    case 6: // RGBA
        return oneOf({8, 16}) ? std::optional(depth * 4) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<ImageInfo> failed(ImageFault* fault, ImageFault why)
{
    if (fault)
        *fault = why;
    return std::nullopt;
}

std::optional<ImageInfo> probePng(std::span<const uint8_t> head, ImageFault* fault)
{
    if (head.size() < PngHeader::kSize)
        return failed(fault, {ImageProblem::CutShort});
    const auto png = PngHeader::read(head);
    if (!png) // the signature is whole: the first chunk is not IHDR
        return failed(fault, ImageFault::fromPng(PngError::Chunks));
    if (png->width < 1 || png->height < 1)
        return failed(fault, ImageFault::fromPng(PngError::Header));
    if (png->width > kMaxImageSide || png->height > kMaxImageSide)
        return failed(fault, ImageFault::fromPng(PngError::TooLarge));
    const auto bpp = pngBitsPerPixel(png->bitDepth, png->colourType);
    if (!bpp)
        return failed(fault, ImageFault::fromPng(PngError::Header));
    return ImageInfo{ImageEncoding::Png, int(png->width), int(png->height), *bpp};
}

// Bytes that begin as a PNG's signature does but do not hold it whole: "PNG" after its first
// byte (which 7-bit transfers strip of its top bit), the rest mangled by a text-mode transfer.
bool hasDamagedPngSignature(std::span<const uint8_t> head)
{
    return head.size() >= 4 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G'
           && (head[0] & 0x7F) == (kPngSignature[0] & 0x7F);
}

// Bytes too short for a bitmap header whose first field gives the size of one of the bitmap
// headers Windows has known (BITMAPINFOHEADER to BITMAPV5HEADER).
bool startsAsBitmapHeader(std::span<const uint8_t> head)
{
    const auto size = ByteReader(head).u32(0);
    return size
           && (*size == 40 || *size == 52 || *size == 56 || *size == 64 || *size == 108
               || *size == 124);
}

} // namespace

bool hasPngSignature(std::span<const uint8_t> head)
{
    return head.size() >= kPngSignature.size()
           && std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin());
}

std::optional<ImageInfo> probeImage(std::span<const uint8_t> head, uint64_t length,
                                    ImageFault* fault)
{
    if (hasPngSignature(head))
        return probePng(head, fault);
    if (hasDamagedPngSignature(head))
        return failed(fault, {ImageProblem::BadSignature});
    if (head.size() < BitmapInfoHeader::kSize)
        return failed(fault, {startsAsBitmapHeader(head) ? ImageProblem::CutShort
                                                         : ImageProblem::NotAnImage});
    const auto layout = parseDibHeader(ByteReader(head));
    if (!layout)
        return failed(fault, {ImageProblem::NotAnImage});
    if (layout->colourEnd() > length)
        return failed(fault, {ImageProblem::CutShort});
    return ImageInfo{ImageEncoding::Dib, layout->width, layout->height, layout->bpp};
}

std::optional<ImageInfo> probeImage(const ByteSource& source, ByteRange image, ImageFault* fault)
{
    const uint64_t refusedBefore = source.refusals();
    const auto head = source.readBytes(image.offset, std::min(image.length, kImageProbeBytes));
    if (!head)
        return failed(fault, {source.refusals() != refusedBefore ? ImageProblem::OverBudget
                                                                 : ImageProblem::CutShort});
    return probeImage(*head, image.length, fault);
}

} // namespace glyph
