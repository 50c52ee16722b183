/*
 * Turns a stored bitmap into 32-bit ARGB pixels, top row first. A DibLayout comes from
 * parseDibHeader, and the colour rows it describes are checked against the bytes at hand before
 * decodeLaidOut runs a Decoder, which relies on those offsets without checking them again. The
 * decoder writes colours first, notes whether some pixel had alpha, and turns to the AND mask only
 * when none did. The ByteSource functions build on one another: layout, then bytes, then pixels.
 */
#include "core/DibDecoder.h"

#include "core/DibHeader.h"

#include <algorithm>
#include <array>
#include <bit>

namespace glyph {
namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits. Channels of up to 8 bits
// scale through a table (no division per pixel); 8-bit ones need no scaling at all.
class Channel {
public:
    explicit Channel(uint32_t mask) : mask_(mask)
    {
        // An empty mask must stop here: max_ would be 0 and the table loop would divide by it. The
        // zeroed table then makes the channel read as 0.
        if (!mask_)
            return;
        shift_ = std::countr_zero(mask_);
        max_ = uint64_t(mask_) >> shift_;
        if (max_ < 255) {
            // Rounds to nearest: mask 0x7C00 gives shift 10 and max_ 31, so v = 16 becomes (4080 +
            // 15) / 31 = 132, and 31 becomes 255.
            for (uint64_t v = 0; v <= max_; ++v)
                table_[v] = uint8_t((v * 255 + max_ / 2) / max_);
        }
    }
    uint32_t operator()(uint32_t pixel) const
    {
        const uint64_t v = (pixel & mask_) >> shift_;
        if (max_ == 255)
            return uint32_t(v);
        if (max_ < 255)
            return table_[v];
        // Wider channels need the 64-bit product, since v * 255 can exceed 32 bits. A 10-bit 512
        // gives (130560 + 511) / 1023 = 128.
        return uint32_t((v * 255 + max_ / 2) / max_);
    }

private:
    uint32_t mask_ = 0;
    int shift_ = 0;
    uint64_t max_ = 0; // 0: an empty mask, the channel reads as 0
    std::array<uint8_t, 256> table_{};
};

uint32_t readPixelWord(const uint8_t* p, int bytes)
{
    return bytes == 2
               ? uint32_t(p[0] | p[1] << 8)
               : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class Decoder {
public:
    // `image` holds at least the colour rows the layout asks for.
    Decoder(std::span<const uint8_t> image, const DibLayout& layout)
        : image_(image), layout_(layout), red_(layout.channelMasks[0]),
          green_(layout.channelMasks[1]), blue_(layout.channelMasks[2]),
          alpha_(layout.channelMasks[3])
    {
    }

    void decode(std::span<uint32_t> out) const
    {
        bool alphaFromImage = false;
        for (int row = 0; row < layout_.height; ++row) {
            const uint8_t* src = image_.data() + layout_.colourOffset + layout_.colourStride * row;
            // The |= still calls decodeRow once alpha was found; a short-circuiting || would leave
            // the remaining rows undecoded.
            alphaFromImage |= decodeRow(src, line(out, imageRow(row)));
        }
        if (alphaFromImage)
            return; // the alpha channel rules; the AND mask is for old displays
        // Pixels of 16, 24 and 32 bits arrive here with a zero top byte, so they are made opaque
        // before the mask clears some.
        for (uint32_t& p : out)
            p |= 0xFF000000;
        // The mask applies whole or not at all: one cut short by even a byte is ignored, so
        // applyMask does no bounds checks.
        if (layout_.maskEnd() <= image_.size())
            applyMask(out);
    }

private:
    uint32_t* line(std::span<uint32_t> out, int y) const
    {
        return out.data() + size_t(y) * size_t(layout_.width);
    }

    int imageRow(int storedRow) const
    {
        // Bottom-up storage, for colour and mask rows alike: with height 32, stored row 0 is image
        // row 31.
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
                // The leftmost pixel sits in the highest bits: at 4 bits per pixel, x = 0 shifts
                // by 4 and x = 1 by 0.
                const int shift = 8 - bits * (x % perByte + 1);
                dst[x] = paletteColour((src[x / perByte] >> shift) & indexMask);
            }
            return false;
        }
        case 24:
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = src + 3 * x;
                dst[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            return false;
        default: { // 16 or 32, through channel masks
            const int bytes = layout_.bpp / 8;
            bool anyAlpha = false;
            for (int x = 0; x < w; ++x) {
                const uint32_t v = readPixelWord(src + bytes * x, bytes);
                const uint32_t alpha = alpha_(v);
                anyAlpha |= alpha != 0;
                dst[x] = alpha << 24 | red_(v) << 16 | green_(v) << 8 | blue_(v);
            }
            return anyAlpha;
        }
        }
    }

    uint32_t paletteColour(uint32_t index) const
    {
        // The colour table ends where the colour rows begin, so an index below paletteEntries
        // stays inside the bytes the callers checked.
        if (index >= layout_.paletteEntries)
            return kOpaqueBlack;
        const uint8_t* q = image_.data() + layout_.paletteOffset + 4 * uint64_t(index);
        return kOpaqueBlack | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }

    void applyMask(std::span<uint32_t> out) const
    {
        for (int row = 0; row < layout_.height; ++row) {
            const uint8_t* bits = image_.data() + layout_.maskOffset + layout_.maskStride * row;
            uint32_t* dst = line(out, imageRow(row));
            for (int x = 0; x < layout_.width; ++x) {
                if (bits[x / 8] & (0x80 >> (x % 8)))
                    dst[x] = 0;
            }
        }
    }

    std::span<const uint8_t> image_;
    // Held by reference, so the layout must outlive the decoder.
    const DibLayout& layout_;
    const Channel red_, green_, blue_, alpha_;
};

// The image laid out as `layout` says, from `image`, which holds at least its colour rows.
ArgbPixels decodeLaidOut(std::span<const uint8_t> image, const DibLayout& layout)
{
    ArgbPixels out;
    out.width = layout.width;
    out.height = layout.height;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    Decoder(image, layout).decode(out.pixels);
    return out;
}

} // namespace

std::optional<ArgbPixels> decodeDib(std::span<const uint8_t> image)
{
    const auto layout = parseDibHeader(ByteReader(image));
    if (!layout || layout->colourEnd() > image.size())
        return std::nullopt;
    return decodeLaidOut(image, *layout);
}

namespace {

// The bytes of the image that decoding reads: its colour rows and as much of its mask as the
// range holds.
uint64_t dibBytes(const DibLayout& layout, ByteRange image)
{
    return std::min(image.length, layout.maskEnd());
}

} // namespace

std::optional<DibLayout> readDibLayout(const ByteSource& source, ByteRange image)
{
    const auto head = source.readBytes(image.offset, std::min(image.length, kDibHeaderBytes));
    if (!head)
        return std::nullopt;
    const auto layout = parseDibHeader(ByteReader(*head));
    // The offset is compared before the subtraction, which would otherwise wrap around to a huge
    // value and accept a range beyond the source's end.
    if (!layout || layout->colourEnd() > image.length || image.offset > source.size()
        || dibBytes(*layout, image) > source.size() - image.offset)
        return std::nullopt;
    return layout;
}

std::optional<DibBytes> readDib(const ByteSource& source, ByteRange image)
{
    const auto layout = readDibLayout(source, image);
    if (!layout)
        return std::nullopt;
    // Reads from the header again, since the layout's offsets count from the image's first byte.
    auto bytes = source.readBytes(image.offset, dibBytes(*layout, image));
    if (!bytes)
        return std::nullopt;
    return DibBytes{std::move(*bytes), *layout};
}

std::optional<ArgbPixels> readDibPixels(const ByteSource& source, ByteRange image)
{
    const auto dib = readDib(source, image);
    if (!dib)
        return std::nullopt;
    return decodeLaidOut(dib->bytes, dib->layout);
}

} // namespace glyph
