/*
 * Builds icon and bitmap files in memory by appending little-endian fields to a byte vector. The
 * two icon encoders share putDirectory: encodeIconDirectory stops after the directory, while
 * encodeIco16 goes on to write its one image. encodeIco16 and encodeBmp24 share putInfoHeader,
 * then grow the vector by zeroed pixel space and fill the rows in place. Palette indexes refer to
 * defaultPalette16, which nearestPaletteIndex searches and encodeIco16 writes out as the colour
 * table.
 */
#include "core/IconWriter.h"

#include "core/DibHeader.h"

#include <climits>
#include <cstddef>

namespace glyph {
namespace {

// Low byte first, and bits above the low 16 are dropped: 0x1234 goes out as 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// BITMAPFILEHEADER: "BM", the file's size, two reserved words, where the pixels start.
constexpr uint32_t kBitmapFileHeaderSize = 14;
// A 16-colour table: four bytes (blue, green, red, 0) a colour.
constexpr uint32_t kPalette16Size = 16 * 4;

// DIB rows are padded to a multiple of four bytes: 20 pixels at 4 bits fill 10 bytes but take 12.
uint32_t stride(uint32_t width, uint32_t bpp)
{
    return uint32_t(dibRowBytes(width, bpp));
}

// BITMAPINFOHEADER with no compression, no resolution and no colour counts.
void putInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint16_t bpp,
                   uint32_t imageBytes)
{
    put32(out, uint32_t(BitmapInfoHeader::kSize));
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, bpp);
    put32(out, 0); // BI_RGB
    put32(out, imageBytes);
    // Both resolutions, colours used and important colours. Zero colours used means a full table
    // for the depth, so at 4 bits a reader expects the 16 entries that encodeIco16 writes.
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
}

// The offset counts from the start of the file, not from the end of the directory.
struct PlacedEntry {
    IconEntryFields fields;
    uint32_t offset;
};

// ICONDIR and its entries.
void putDirectory(std::vector<uint8_t>& out, uint16_t type, std::span<const PlacedEntry> entries)
{
    put16(out, 0);
    put16(out, type);
    // put16 would cut a larger count silently, so callers must pass at most 65,535 entries.
    put16(out, uint32_t(entries.size()));
    for (const PlacedEntry& entry : entries) {
        out.push_back(entry.fields.width);
        out.push_back(entry.fields.height);
        out.push_back(entry.fields.colourCount);
        out.push_back(entry.fields.reserved);
        put16(out, entry.fields.planes);
        put16(out, entry.fields.bitCount);
        put32(out, entry.fields.bytes);
        put32(out, entry.offset);
    }
}

} // namespace

std::optional<std::vector<uint8_t>> encodeIconDirectory(uint16_t type,
                                                        std::span<const StoredImage> images)
{
    if (images.size() > UINT16_MAX)
        return std::nullopt;
    std::vector<PlacedEntry> entries;
    entries.reserve(images.size());
    // The first image starts right after the directory. Two images need 6 + 2 * 16 = 38 bytes, so
    // they start at 38 and, if the first is 100 bytes long, at 138.
    uint64_t offset = IconDirHeader::kSize + IcoDirEntry::kSize * images.size();
    for (const StoredImage& image : images) {
        // Testing the length alone first keeps the 64-bit sum from wrapping on a huge length. The
        // sum is the image's end, so the last pass also bounds the whole file.
        if (image.length > UINT32_MAX || offset + image.length > UINT32_MAX)
            return std::nullopt;
        IconEntryFields fields = image.fields;
        fields.bytes = uint32_t(image.length);
        entries.push_back({fields, uint32_t(offset)});
        offset += image.length;
    }
    std::vector<uint8_t> out;
    putDirectory(out, type, entries);
    return out;
}

// The order is part of the output, since pixels store positions in this table. The array is built
// on the first call and lives until the program ends, so the reference may be kept.
const std::array<uint32_t, 16>& defaultPalette16()
{
    static const std::array<uint32_t, 16> palette = {
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
        0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
        0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    return palette;
}

int nearestPaletteIndex(uint32_t argb)
{
    const auto channel = [](uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    int best = 0;
    // Any real distance is smaller (at most 3 * 255 * 255 = 195,075), so entry 0 is always taken
    // first. 0x404040 is then 12,288 away from both black and 0x800000, and black is kept.
    int bestDistance = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        const uint32_t entry = defaultPalette16()[size_t(i)];
        const int dr = channel(argb, 16) - channel(entry, 16);
        const int dg = channel(argb, 8) - channel(entry, 8);
        const int db = channel(argb, 0) - channel(entry, 0);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) { // strictly nearer: ties keep the lower index
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Both pixel vectors must hold at least width x height elements; they are indexed without a check.
// A 32 x 32 image takes 22 bytes of directory, 40 of header, 64 of palette, 512 of colour rows and
// 128 of mask: 766 in all.
std::vector<uint8_t> encodeIco16(const Indexed16Image& image, EntryDepth entryDepth)
{
    const uint32_t width = uint32_t(image.width), height = uint32_t(image.height);
    const uint32_t colourStride = stride(width, 4), maskStride = stride(width, 1);
    const uint32_t colourBytes = colourStride * height, maskBytes = maskStride * height;
    const uint32_t imageOffset = uint32_t(IconDirHeader::kSize + IcoDirEntry::kSize);
    const uint32_t resourceBytes =
        uint32_t(BitmapInfoHeader::kSize) + kPalette16Size + colourBytes + maskBytes;

    std::vector<uint8_t> out;
    out.reserve(imageOffset + resourceBytes);
    // ICONDIR and its one ICONDIRENTRY (a size of 256 is written as 0).
    const bool stated = entryDepth == EntryDepth::Stated;
    const PlacedEntry entry{IconEntryFields{uint8_t(width & 0xFF), uint8_t(height & 0xFF), 16, 0,
                                            uint16_t(stated ? 1 : 0), uint16_t(stated ? 4 : 0),
                                            resourceBytes},
                            imageOffset};
    putDirectory(out, 1, std::span(&entry, 1));
    // BITMAPINFOHEADER: the height counts the colour image and the mask.
    putInfoHeader(out, int32_t(width), int32_t(2 * height), 4, colourBytes);
    for (uint32_t entry : defaultPalette16()) {
        out.push_back(uint8_t(entry));
        out.push_back(uint8_t(entry >> 8));
        out.push_back(uint8_t(entry >> 16));
        out.push_back(0);
    }
    // Both bitmaps run bottom-up; the left pixel of a colour byte is its high nibble.
    const size_t colourAt = out.size(), maskAt = colourAt + colourBytes;
    // The loop below ORs bits in, so it relies on this zero fill, which also clears the row
    // padding. The row pointers are taken after this resize because growing the vector may move
    // its data.
    out.resize(maskAt + maskBytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* colourRow = out.data() + colourAt + size_t(colourStride) * (height - 1 - y);
        uint8_t* maskRow = out.data() + maskAt + size_t(maskStride) * (height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = size_t(y) * width + x;
            if (image.masked[at]) {
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                maskRow[x / 8] |= uint8_t(0x80 >> (x % 8));
                continue; // index 0, black
            }
            // Without the mask, an index above 15 at an odd x would spill into its left
            // neighbour's nibble.
            const uint8_t index = image.indexes[at] & 0x0F;
            colourRow[x / 2] |= uint8_t(x % 2 ? index : index << 4);
        }
    }
    return out;
}

// The vector must hold at least width x height pixels. Rows are padded as in an icon: 3 pixels
// take 9 bytes, stored as 12, and the resize leaves the last 3 zero.
std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint32_t>& argb)
{
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    const uint32_t rowBytes = stride(w, 24);
    const uint32_t headers = kBitmapFileHeaderSize + uint32_t(BitmapInfoHeader::kSize);
    const uint32_t pixelBytes = rowBytes * h;
    std::vector<uint8_t> out;
    out.reserve(headers + pixelBytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, headers + pixelBytes);
    put16(out, 0);
    put16(out, 0);
    put32(out, headers);
    // BITMAPINFOHEADER: a positive height means the rows run bottom-up.
    putInfoHeader(out, int32_t(w), int32_t(h), 24, pixelBytes);
    const size_t pixelsAt = out.size();
    out.resize(pixelsAt + pixelBytes, 0);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = out.data() + pixelsAt + size_t(rowBytes) * (h - 1 - y);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = argb[size_t(y) * w + x];
            // Blue, green, red; the top byte of the pixel is dropped.
            row[3 * x] = uint8_t(p);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p >> 16);
        }
    }
    return out;
}

} // namespace glyph
