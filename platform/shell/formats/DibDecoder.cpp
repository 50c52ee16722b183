/*
 * Turns an icon's bitmap into top-first 0xAARRGGBB pixels. The overload taking a source reads the
 * header, then just the bytes its layout calls for, and passes them to the span overload, which
 * parses them again and runs a Decoder. The Decoder writes the colour rows first and settles
 * transparency afterwards, from the image's own alpha or else from its mask. Its row loops do no
 * bounds checks, so decodeDib() must confirm that the colour rows fit beforehand.
 */
#include "platform/shell/formats/DibDecoder.h"

#include "platform/shell/formats/DibHeader.h"

#include <algorithm>
#include <bit>

namespace glyph {
namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (mask) {
            // The mask 0x7C00 gives shift 10 and max 31.
            shift = std::countr_zero(mask);
            max = uint64_t(mask) >> shift;
        }
    }
    uint32_t operator()(uint32_t pixel) const
    {
        // A channel without a mask reads as 0, which also avoids dividing by zero.
        if (!max)
            return 0;
        const uint64_t v = (pixel & mask) >> shift;
        // Adding max / 2 rounds to the nearest value: 16 of 31 becomes (4080 + 15) / 31 = 132. The
        // 64-bit product leaves room for masks up to 32 bits wide.
        return uint32_t((v * 255 + max / 2) / max);
    }
};

uint32_t readPixelWord(const uint8_t* p, int bytes)
{
    // Assembled byte by byte, low byte first, so the pixel needs no alignment.
    return bytes == 2 ? uint32_t(p[0] | p[1] << 8)
                      : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                            uint32_t(p[3]) << 24;
}

// Holds a view of the bytes and a reference to the layout, so both must outlive it.
class Decoder {
public:
    Decoder(std::span<const uint8_t> image, const DibLayout& layout)
        : image_(image), layout_(layout)
    {
    }

    ArgbPixels decode()
    {
        ArgbPixels out;
        out.width = layout_.width;
        out.height = layout_.height;
        out.pixels.resize(size_t(out.width) * size_t(out.height));
        bool alphaFromImage = false;
        for (int row = 0; row < layout_.height; ++row) {
            const uint8_t* src = image_.data() + layout_.colourOffset + layout_.colourStride * row;
            uint32_t* dst = out.pixels.data() + size_t(imageRow(row)) * size_t(out.width);
            // One non-zero alpha in any row makes the alpha channel count for the whole image. The
            // |= still decodes every row, where a short-circuiting || would skip the rest.
            alphaFromImage |= decodeRow(src, dst);
        }
        if (alphaFromImage)
            return out; // the alpha channel rules; the AND mask is for old displays
        // No pixel carried alpha, so all would be invisible; they become opaque before the mask
        // clears some.
        for (uint32_t& p : out.pixels)
            p |= 0xFF000000;
        // A mask that is cut short is ignored as a whole, and the image stays opaque.
        if (layout_.maskEnd() <= image_.size())
            applyMask(out);
        return out;
    }

private:
    int imageRow(int storedRow) const
    {
        // Rows are normally stored bottom first: with height 32, stored row 0 is image row 31.
        return layout_.topDown ? storedRow : layout_.height - 1 - storedRow;
    }

    // Decodes one row; true when it carries a non-zero alpha value.
    bool decodeRow(const uint8_t* src, uint32_t* dst) const
    {
        const int w = layout_.width;
        switch (layout_.bpp) {
        case 1:
        case 4:
        case 8: {
            const int bits = layout_.bpp;
            const int perByte = 8 / bits;
            const uint32_t indexMask = (1u << bits) - 1;
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const int shift = 8 - bits * (x % perByte + 1);
                dst[x] = paletteColour((src[x / perByte] >> shift) & indexMask);
            }
            return false;
        }
        case 24:
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = src + 3 * x;
                // Bytes are stored blue, green, red. Alpha stays 0 here, and decode() fills it in.
                dst[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            return false;
        default: { // 16 or 32, through channel masks
            const int bytes = layout_.bpp / 8;
            const Channel r(layout_.channelMasks[0]), g(layout_.channelMasks[1]),
                b(layout_.channelMasks[2]), a(layout_.channelMasks[3]);
            bool anyAlpha = false;
            for (int x = 0; x < w; ++x) {
                const uint32_t v = readPixelWord(src + bytes * x, bytes);
                const uint32_t alpha = a(v);
                anyAlpha |= alpha != 0;
                // With masks 0x7C00, 0x03E0, 0x001F and no alpha, the pixel 0x7C00 becomes
                // 0x00FF0000.
                dst[x] = alpha << 24 | r(v) << 16 | g(v) << 8 | b(v);
            }
            return anyAlpha;
        }
        }
    }

    uint32_t paletteColour(uint32_t index) const
    {
        // A short palette can leave indexes without an entry, such as 9 in a palette of 3; reading
        // on would take pixel data for colours.
        if (index >= layout_.paletteEntries)
            return kOpaqueBlack;
        // Each entry takes four bytes, blue, green, red and one that is ignored.
        const uint8_t* q = image_.data() + layout_.paletteOffset + 4 * uint64_t(index);
        return kOpaqueBlack | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }

    void applyMask(ArgbPixels& out) const
    {
        for (int row = 0; row < layout_.height; ++row) {
            const uint8_t* bits = image_.data() + layout_.maskOffset + layout_.maskStride * row;
            // The mask's rows run in the same order as the colour rows, so the same mapping
            // applies.
            uint32_t* dst = out.pixels.data() + size_t(imageRow(row)) * size_t(out.width);
            for (int x = 0; x < layout_.width; ++x) {
                // A set bit makes the pixel fully transparent. The highest bit is leftmost: x = 10
                // tests 0x20 in byte 1.
                if (bits[x / 8] & (0x80 >> (x % 8)))
                    dst[x] = 0;
            }
        }
    }

    std::span<const uint8_t> image_;
    const DibLayout& layout_;
};

} // namespace

std::optional<ArgbPixels> decodeDib(std::span<const uint8_t> image)
{
    const auto layout = parseDibHeader(ByteReader(image));
    // Missing colour rows reject the image, while a missing mask is tolerated by decode().
    if (!layout || layout->colourEnd() > image.size())
        return std::nullopt;
    return Decoder(image, *layout).decode();
}

std::optional<ArgbPixels> decodeDib(const ByteSource& source, ByteRange image)
{
    const auto head = source.readBytes(image.offset, std::min(image.length, kDibHeaderBytes));
    if (!head)
        return std::nullopt;
    const auto layout = parseDibHeader(ByteReader(*head));
    if (!layout || layout->colourEnd() > image.length)
        return std::nullopt;
    // Stops at the end of the mask, so trailing bytes in the range are not read.
    const auto bytes = source.readBytes(image.offset, std::min(image.length, layout->maskEnd()));
    if (!bytes)
        return std::nullopt;
    return decodeDib(*bytes);
}

} // namespace glyph
