/*
 * Turns a bitmap header into the offsets, strides and channel masks that decoding works from. It
 * checks size, depth and compression first, then places the parts one after another: header,
 * masks, colour table, colour rows, AND mask. It checks nothing against the image's length;
 * callers compare colourEnd() and maskEnd() with it.
 */
#include "core/DibHeader.h"

#include "core/Structures.h"

namespace glyph {
namespace {
constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint64_t kBitFieldMasksSize = 12;
} // namespace

std::optional<DibLayout> parseDibHeader(const ByteReader& head)
{
    const auto header = BitmapInfoHeader::read(head.bytes());
    if (!header || header->headerSize < kBitmapInfoHeaderSize)
        return std::nullopt;
    const uint32_t compression = header->compression;

    DibLayout layout;
    // Division rounds toward zero, so a stored height of 1 or -1 becomes 0 and is refused. Working
    // in 64 bits lets the most negative 32-bit height be negated.
    const int64_t height = int64_t(header->height) / 2;
    if (header->width < 1 || header->width > kMaxImageSide || height == 0 || height < -kMaxImageSide
        || height > kMaxImageSide)
        return std::nullopt;
    layout.width = header->width;
    layout.height = int(height < 0 ? -height : height);
    layout.topDown = height < 0;
    layout.bpp = header->bitCount;

    uint64_t afterHeader = header->headerSize;
    switch (layout.bpp) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != kCompressionNone)
            return std::nullopt;
        break;
    case 16:
        layout.channelMasks = {0x7C00, 0x03E0, 0x001F, 0};
        break;
    case 32:
        layout.channelMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        break;
    default:
        return std::nullopt;
    }
    if (layout.bpp == 16 || layout.bpp == 32) {
        if (compression == kCompressionBitFields) {
            // A plain BITMAPINFOHEADER is followed by three masks; longer headers hold them
            // (and, from 56 bytes on, an alpha mask, which a cut-short image may lack).
            const auto masks =
                readFields<std::array<uint32_t, 3>>(head.bytes(), 52, [](FieldReader& f) {
                    // The same offsets serve both cases: masks that follow a 40-byte header start
                    // at byte 40, where longer headers hold theirs.
                    return std::array<uint32_t, 3>{f.u32(40), f.u32(44), f.u32(48)};
                });
            if (!masks)
                return std::nullopt;
            const uint32_t alpha = header->headerSize >= 56 ? head.u32(52).value_or(0) : 0;
            layout.channelMasks = {(*masks)[0], (*masks)[1], (*masks)[2], alpha};
            if (header->headerSize == kBitmapInfoHeaderSize)
                afterHeader += kBitFieldMasksSize;
        } else if (compression != kCompressionNone) {
            return std::nullopt;
        }
    }

    layout.paletteOffset = afterHeader;
    if (layout.bpp <= 8) {
        const uint64_t full = uint64_t(1) << layout.bpp;
        layout.paletteEntries =
            (header->coloursUsed == 0 || header->coloursUsed > full) ? full : header->coloursUsed;
    }
    // Above 8 bits paletteEntries stays 0, so the colour rows start right at paletteOffset.
    layout.colourOffset = layout.paletteOffset + layout.paletteEntries * 4;
    layout.colourStride = dibRowBytes(uint64_t(layout.width), uint64_t(layout.bpp));
    // colourEnd() uses height, colourOffset and colourStride, so those must be set by now. A 32 x
    // 32 image at 4 bits with a 40-byte header and full table has colours at 104, stride 16 and
    // its mask at 616.
    layout.maskOffset = layout.colourEnd();
    layout.maskStride = dibRowBytes(uint64_t(layout.width), 1);
    return layout;
}

} // namespace glyph
