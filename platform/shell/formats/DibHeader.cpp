/*
 * Validates the bitmap header at the start of an icon image and works out where its palette,
 * colour rows and mask lie, as offsets from the image's start. The parts follow one another, so
 * each offset builds on the one before and the order of the assignments matters.
 */
#include "platform/shell/formats/DibHeader.h"

namespace glyph {
namespace {
constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint64_t kBitFieldMasksSize = 12;

uint64_t rowBytes(uint64_t width, uint64_t bpp)
{
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits take 9 bytes and are stored in
    // 12.
    return (width * bpp + 31) / 32 * 4;
}
} // namespace

std::optional<DibLayout> parseDibHeader(const ByteReader& head)
{
    const auto headerSize = head.u32(0);
    const auto width = head.i32(4);
    const auto storedHeight = head.i32(8);
    const auto bpp = head.u16(14);
    const auto compression = head.u32(16);
    const auto coloursUsed = head.u32(32);
    // coloursUsed is the furthest of these fields, so its presence means the others were read too
    // and can be dereferenced.
    if (!coloursUsed || *headerSize < kBitmapInfoHeaderSize)
        return std::nullopt;

    DibLayout layout;
    // The stored height counts the colour and mask rows together: 64 means a 32-pixel image. A
    // stored 1 or -1 halves to 0 and is rejected.
    const int64_t height = int64_t(*storedHeight) / 2;
    if (*width < 1 || *width > kMaxImageSide || height == 0 || height < -kMaxImageSide ||
        height > kMaxImageSide)
        return std::nullopt;
    layout.width = *width;
    layout.height = int(height < 0 ? -height : height);
    // A negative height marks rows stored top first.
    layout.topDown = height < 0;
    layout.bpp = *bpp;

    uint64_t afterHeader = *headerSize;
    switch (layout.bpp) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (*compression != kCompressionNone)
            return std::nullopt;
        break;
    case 16:
        // Five bits per colour and no alpha, unless the header brings its own masks below.
        layout.channelMasks = {0x7C00, 0x03E0, 0x001F, 0};
        break;
    case 32:
        layout.channelMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        break;
    default:
        return std::nullopt;
    }
    if (layout.bpp == 16 || layout.bpp == 32) {
        if (*compression == kCompressionBitFields) {
            // A plain BITMAPINFOHEADER is followed by three masks; longer headers hold them
            // (and, from 56 bytes on, an alpha mask).
            const auto r = head.u32(40), g = head.u32(44), b = head.u32(48);
            if (!r || !g || !b)
                return std::nullopt;
            // An alpha mask that the header promises but the data lacks counts as no alpha.
            const auto a = *headerSize >= 56 ? head.u32(52) : std::optional<uint32_t>(0);
            layout.channelMasks = {*r, *g, *b, a.value_or(0)};
            // Only here do the masks lie outside the header, so the palette offset moves from 40
            // to 52.
            if (*headerSize == kBitmapInfoHeaderSize)
                afterHeader += kBitFieldMasksSize;
        } else if (*compression != kCompressionNone) {
            return std::nullopt;
        }
    }

    layout.paletteOffset = afterHeader;
    if (layout.bpp <= 8) {
        const uint64_t full = uint64_t(1) << layout.bpp;
        // Zero or too many colours means a full palette: at 4 bits, 0 and 300 both give 16
        // entries, while 10 stays 10.
        layout.paletteEntries = (*coloursUsed == 0 || *coloursUsed > full) ? full : *coloursUsed;
    }
    // For 32 x 32 at 4 bits with a 40-byte header and full palette, colours start at 40 + 16 * 4 =
    // 104, with 16 bytes per row.
    layout.colourOffset = layout.paletteOffset + layout.paletteEntries * 4;
    layout.colourStride = rowBytes(uint64_t(layout.width), uint64_t(layout.bpp));
    // colourEnd() depends on the colour offset and stride, so both must be set by now.
    layout.maskOffset = layout.colourEnd();
    layout.maskStride = rowBytes(uint64_t(layout.width), 1);
    return layout;
}

} // namespace glyph
