// The fixture builders against literal bytes: if these pass, what the reader tests feed the
// readers is what the formats say it is.

#include "tests/support/fixtures/IconFixtureBuilder.h"

#include <QImage>
#include <QTest>

#include <array>
#include <cstring>

using namespace fixture;

namespace {

// Little-endian read. The shift binds tighter than the |, so only the second byte moves up. at()
// throws on an offset past the end instead of reading stray memory.
uint16_t get16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    // Both halves are widened before the shift: a uint16_t would be promoted to int, and a high
    // half of 0x8000 or more would overflow it.
    return uint32_t(get16(b, at)) | uint32_t(get16(b, at + 2)) << 16;
}
// Copies n bytes from `at`. Unlike get16, the iterators are not range-checked, so at + n must not
// exceed the size of b.
std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

// Pixels are 0xAARRGGBB, so written little-endian they come out blue, green, red, alpha. kClear
// differs from black only in its zero alpha.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kClear = 0x00000000;

// 4 x 2: top row red, green, transparent, red; bottom row blue.
Image smallFourBit()
{
    Image image;
    image.pixels = Pixels::filled(4, 2, kBlue);
    image.pixels.set(0, 0, kRed);
    image.pixels.set(1, 0, kGreen);
    image.pixels.set(2, 0, kClear);
    image.pixels.set(3, 0, kRed);
    image.bpp = 4;
    return image;
}

} // namespace

// Qt Test runs each private slot as a test of its own. The slots build a file in memory, compare
// its bytes with literals worked out by hand, and compare the offsets computed from the format's
// own fields with those the builder reports through at("..."). Both matter: other tests can find a
// field by its name only if the name leads to the right byte.
class FixtureSelfTest : public QObject {
    Q_OBJECT
private slots:
    void fourBitDib()
    {
        const std::vector<uint8_t> dib = encodeImage(smallFourBit());
        // BITMAPINFOHEADER: size 40, 4 x (2 * 2), 1 plane, 4 bpp, BI_RGB, XOR size 2 rows * 4.
        const std::vector<uint8_t> header = {40, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0,
                                             1,  0, 4, 0, 0, 0, 0, 0, 8, 0, 0, 0};
        // Only the first 24 of the 40 header bytes are compared, which is up to and including the
        // XOR size.
        QCOMPARE(slice(dib, 0, header.size()), header);
        // Colour table: red, green, blue, black (for the transparent pixel), then 12 zero entries.
        const std::vector<uint8_t> colours = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
        QCOMPARE(slice(dib, 40, 16), colours);
        // Header 40, 16 colours of 4 bytes, then two XOR rows and two AND rows of 4 bytes each:
        // 120 in total. The directory tests below rely on this figure.
        QCOMPARE(dib.size(), size_t(40 + 64 + 8 + 8));
        // Two pixels share a byte, the left one in the high nibble. With red 0, green 1, blue 2
        // and black 3, the top row 0, 1, 3, 0 packs to 0x01 0x30. In the mask the leftmost pixel
        // is bit 7, so the third is 0x80 >> 2 = 0x20.
        const size_t bits = 40 + 64;
        // Bottom-up: the blue row first, then red green black red; rows padded to 4 bytes.
        QCOMPARE(slice(dib, bits, 8), (std::vector<uint8_t>{0x22, 0x22, 0, 0, 0x01, 0x30, 0, 0}));
        // AND mask: bottom row clear, top row the third pixel.
        QCOMPARE(slice(dib, bits + 8, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0x20, 0, 0, 0}));
    }

    void thirtyTwoBitDibWithoutAlpha()
    {
        Image image;
        image.pixels = Pixels::filled(1, 1, 0x80123456);
        // The pixel has alpha 0x80, yet the fourth byte is expected to be 0: with this flag off
        // the alpha must not reach the colour data.
        image.alphaInColour = false;
        image.andMask = false;
        const std::vector<uint8_t> dib = encodeImage(image);
        // 40 header bytes and one 4-byte pixel; an AND mask would have added a padded row of 4
        // more.
        QCOMPARE(dib.size(), size_t(44));
        QCOMPARE(slice(dib, 40, 4), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0}));
    }

    void icoDirectory()
    {
        // The three images cover different cases: a palette image, a 32-bit one with a mask, and a
        // PNG whose side does not fit the one-byte size field.
        Image big;
        big.pixels = Pixels::filled(32, 32, kGreen);
        Image large;
        large.pixels = Pixels::filled(256, 256, kRed);
        large.png = true;
        // Makes the directory disagree with the image on purpose, so that a reader can be tested
        // against a false depth.
        large.claimedBpp = 8;
        const Built ico = buildIco({smallFourBit(), big, large});
        const auto& b = ico.bytes;
        QCOMPARE(slice(b, 0, 6), (std::vector<uint8_t>{0, 0, 1, 0, 3, 0}));
        QCOMPARE(ico.at("ico.entry[0]"), size_t(6));
        // The images start after the 6-byte header and three 16-byte entries, at 54.
        QCOMPARE(ico.at("ico.image[0]"), size_t(6 + 3 * 16));
        // 4 x 2, 16 colours, reserved 0, 1 plane, 4 bpp, 120 bytes at 54.
        QCOMPARE(slice(b, 6, 16),
                 (std::vector<uint8_t>{4, 2, 16, 0, 1, 0, 4, 0, 120, 0, 0, 0, 54, 0, 0, 0}));
        // 32 x 32 x 32: 40 + 4096 + 128 bytes, right after the first image.
        QCOMPARE(slice(b, 22, 12),
                 (std::vector<uint8_t>{32, 32, 0, 0, 1, 0, 32, 0, 0xA8, 0x10, 0, 0}));
        // Entry 1 starts at 22 and keeps its image offset 12 bytes in, at 34. The first image ends
        // at 54 + 120 = 174, so this one begins there without padding.
        QCOMPARE(get32(b, 34), uint32_t(54 + 120));
        // 256 written as 0, the claimed depth instead of the true one.
        QCOMPARE(slice(b, 38, 8), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 8, 0}));
        // Entry 2 starts at 38, with its size at 38 + 8 = 46 and its offset at 38 + 12 = 50. Its
        // image is the last, so the size must reach exactly to the end of the file.
        QCOMPARE(size_t(get32(b, 50)), ico.at("ico.image[2]"));
        QCOMPARE(size_t(get32(b, 46)), b.size() - ico.at("ico.image[2]"));
        // A PNG is stored as it is, starting with its own signature and no bitmap header before
        // it.
        QCOMPARE(slice(b, ico.at("ico.image[2]"), 4), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
    }

    void cursorFile()
    {
        Image arrow = smallFourBit();
        arrow.hotspotX = 3;
        // The two bytes differ, so a swapped byte order would show.
        arrow.hotspotY = 0x0102;
        const Built cur = buildCur({arrow});
        const auto& b = cur.bytes;
        QCOMPARE(slice(b, 0, 6), (std::vector<uint8_t>{0, 0, 2, 0, 1, 0}));
        // 4 x 2, 16 colours, reserved 0, the hotspot (3, 0x102), 120 bytes at 22.
        QCOMPARE(slice(b, 6, 16),
                 (std::vector<uint8_t>{4, 2, 16, 0, 3, 0, 2, 1, 120, 0, 0, 0, 22, 0, 0, 0}));
        // In a .cur file the hotspot stands only in the directory entry, where an icon has planes
        // and depth. The image data is therefore the same as for an image without a hotspot.
        QCOMPARE(slice(b, 22, b.size() - 22), encodeImage(smallFourBit()));
    }

    void peCursorGroup()
    {
        Image arrow = smallFourBit();
        arrow.hotspotX = 2;
        arrow.hotspotY = 1;
        Group cursor{uint16_t(5), {arrow}};
        cursor.cursor = true;
        // The icon group comes first and takes image ID 1, which leaves 2 for the cursor's image.
        const Built pe = buildPe({Group{uint16_t(1), {smallFourBit()}}, cursor});
        const auto& b = pe.bytes;
        // Offsets within the resource tree count from the start of this section, hence the
        // subtractions below.
        const size_t raw = pe.at("rsrc.section");
        // Root: types 1, 3, 12, 14, 16, 24 by ID.
        QCOMPARE(get16(b, raw + 14), uint16_t(6));
        // A directory has a 16-byte header, with the count of ID entries at +14, followed by
        // 8-byte entries: the ID, then the target. The entries must be in ascending order of ID.
        for (size_t t = 0; t < 4; ++t)
            QCOMPARE(get32(b, raw + 16 + 8 * t), (std::array<uint32_t, 4>{1, 3, 12, 14}[t]));
        // The high bit of the target marks a subdirectory; the other 31 bits are its offset from
        // the section start.
        QCOMPARE(get32(b, raw + 16 + 4), 0x80000000u | uint32_t(pe.at("rsrc.type[1]") - raw));
        // The third entry, type 12, is two entries of 8 bytes further on.
        QCOMPARE(get32(b, raw + 16 + 16 + 4), 0x80000000u | uint32_t(pe.at("rsrc.type[12]") - raw));
        // GRPCURSORDIR: type 2, one entry of width 4, doubled height 4, 1 plane, 4 bits,
        // 4 + 120 bytes, RT_CURSOR 2 (IDs of icons and cursors counted together).
        const size_t group = pe.at("rsrc.groupData[1]");
        QCOMPARE(slice(b, group, 20), (std::vector<uint8_t>{0, 0, 2, 0, 1,   0, 4, 0, 4, 0,
                                                            1, 0, 4, 0, 124, 0, 0, 0, 2, 0}));
        QCOMPARE(pe.at("rsrc.groupData[1].entry[0]"), group + 6);
        // The RT_CURSOR: the hotspot, then the image.
        const size_t data = pe.at("rsrc.iconData[2]");
        // Hotspot x = 2 and y = 1 as two 16-bit values. These 4 bytes are why the group entry
        // gives 124 and not 120.
        QCOMPARE(slice(b, data, 4), (std::vector<uint8_t>{2, 0, 1, 0}));
        QCOMPARE(slice(b, data + 4, 120), encodeImage(smallFourBit()));
    }

    void neCursorGroup()
    {
        Image arrow = smallFourBit();
        arrow.hotspotX = 2;
        arrow.hotspotY = 1;
        Group cursor{std::string("ARROW"), {arrow}};
        cursor.cursor = true;
        const Built ne = buildNe({Group{uint16_t(1), {smallFourBit()}}, cursor});
        const auto& b = ne.bytes;
        // Type blocks 1, 3, 12, 14 in that order, each with one resource.
        const size_t table = ne.at("ne.resourceTable");
        // The table opens with a 2-byte alignment shift, so the first type block is at +2.
        QCOMPARE(ne.at("ne.typeInfo[1]"), table + 2);
        // The high bit marks a numeric type: 0x8001 is type 1, and 0x800C below is type 12.
        QCOMPARE(get16(b, table + 2), uint16_t(0x8001));
        QCOMPARE(get16(b, ne.at("ne.typeInfo[12]")), uint16_t(0x800C));
        QVERIFY(ne.at("ne.typeInfo[1]") < ne.at("ne.typeInfo[3]"));
        QVERIFY(ne.at("ne.typeInfo[3]") < ne.at("ne.typeInfo[12]"));
        QVERIFY(ne.at("ne.typeInfo[12]") < ne.at("ne.typeInfo[14]"));
        // GRPCURSORDIR naming RT_CURSOR 2; the resource is the hotspot, then the image.
        const size_t group = ne.at("ne.groupData[1]");
        QCOMPARE(slice(b, group, 20), (std::vector<uint8_t>{0, 0, 2, 0, 1,   0, 4, 0, 4, 0,
                                                            1, 0, 4, 0, 124, 0, 0, 0, 2, 0}));
        // In contrast to a .cur file, the hotspot precedes the image here, as in the PE case.
        QCOMPARE(slice(b, ne.at("ne.iconData[2]"), 4), (std::vector<uint8_t>{2, 0, 1, 0}));
        QCOMPARE(slice(b, ne.at("ne.iconData[2]") + 4, 120), encodeImage(smallFourBit()));
    }

    void pngRoundTrip()
    {
        Image image;
        image.png = true;
        image.pixels = Pixels::filled(5, 3, 0x80402010);
        // One odd pixel in the last corner makes a flipped or shifted image fail, which a uniform
        // fill would not.
        image.pixels.set(4, 2, kBlue);
        const std::vector<uint8_t> png = encodeImage(image);
        QImage back = QImage::fromData(png.data(), int(png.size()), "PNG");
        QVERIFY(!back.isNull());
        QCOMPARE(back.size(), QSize(5, 3));
        // Compares in plain, not premultiplied, ARGB, whatever format the decoder chose; the
        // half-transparent fill also checks that alpha survives.
        back = back.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(uint32_t(back.pixel(x, y)), image.pixels.at(x, y));
    }

    void peResourceTree()
    {
        Group named{std::string("MAINICON"), {smallFourBit()}};
        Group numbered{uint16_t(7), {smallFourBit(), smallFourBit()}};
        // The same tree is checked in a 32-bit and a 64-bit program: the headers differ, the
        // resources should not.
        for (bool plus : {false, true}) {
            PeOptions options;
            options.pe32plus = plus;
            options.firstIconId = 20;
            const Built pe = buildPe({named, numbered}, options);
            const auto& b = pe.bytes;
            QCOMPARE(slice(b, 0, 2), (std::vector<uint8_t>{'M', 'Z'}));
            // The 32-bit field at 0x3C of the DOS header holds the file offset of the PE
            // signature.
            const size_t sig = get32(b, 0x3C);
            QCOMPARE(sig, pe.at("pe.signature"));
            QCOMPARE(slice(b, sig, 4), (std::vector<uint8_t>{'P', 'E', 0, 0}));
            QCOMPARE(get16(b, sig + 4), uint16_t(plus ? 0x8664 : 0x14C));
            // The optional header follows the 4-byte signature and the 20-byte file header.
            const size_t opt = sig + 24;
            QCOMPARE(get16(b, opt), uint16_t(plus ? 0x20B : 0x10B));
            // The 64-bit header has wider fields before the data directories, so they start 16
            // bytes later. The count of directories is the 4 bytes just before them.
            const size_t dataDir = opt + (plus ? 112 : 96);
            QCOMPARE(get32(b, dataDir - 4), uint32_t(16));
            // The resource directory has index 2, and each directory takes 8 bytes: an RVA and a
            // size.
            QCOMPARE(dataDir + 2 * 8, pe.at("pe.dataDirectory.resource"));
            const uint32_t rsrcRva = get32(b, dataDir + 16);

            // The section whose VirtualAddress is the directory's RVA.
            const size_t sections = opt + get16(b, sig + 20);
            QCOMPARE(sections, pe.at("pe.sections"));
            // Zero can stand for "not found", since the file starts with the DOS header and no
            // section header can be there.
            size_t rsrcHeader = 0;
            // The section count is at sig + 6. Section headers are 40 bytes long, with the
            // VirtualAddress at +12 and the file offset of the data at +20.
            for (size_t s = 0; s < get16(b, sig + 6); ++s)
                if (get32(b, sections + 40 * s + 12) == rsrcRva)
                    rsrcHeader = sections + 40 * s;
            QVERIFY(rsrcHeader);
            QCOMPARE(slice(b, rsrcHeader, 6), (std::vector<uint8_t>{'.', 'r', 's', 'r', 'c', 0}));
            const uint32_t raw = get32(b, rsrcHeader + 20);
            // If the two were equal, a reader that took an RVA for a file offset would go
            // unnoticed.
            QVERIFY(raw != rsrcRva);
            QCOMPARE(size_t(raw), pe.at("rsrc.section"));
            // Maps an RVA inside the resource section to a file offset: the distance from the
            // section's RVA, added to its place in the file.
            auto fileOffset = [&](uint32_t rva) { return size_t(rva - rsrcRva + raw); };

            // Root: types 3, 14, 16, 24 by ID.
            QCOMPARE(get16(b, raw + 12), uint16_t(0));
            QCOMPARE(get16(b, raw + 14), uint16_t(4));
            QCOMPARE(get32(b, raw + 16 + 8), uint32_t(14));
            QCOMPARE(get32(b, raw + 16 + 8 + 4),
                     0x80000000u | uint32_t(pe.at("rsrc.type[14]") - raw));
            // Group directory: one named entry, one ID entry, in the given order.
            const size_t groups = pe.at("rsrc.type[14]");
            QCOMPARE(get16(b, groups + 12), uint16_t(1));
            QCOMPARE(get16(b, groups + 14), uint16_t(1));
            // For a named entry the high bit is set and the rest is the offset of the name from
            // the section start.
            const uint32_t nameField = get32(b, groups + 16);
            QVERIFY(nameField & 0x80000000u);
            const size_t name = raw + (nameField & 0x7FFFFFFF);
            QCOMPARE(name, pe.at("rsrc.groupName[0]"));
            // The name is a 16-bit length, 8 for MAINICON, followed by UTF-16 characters without a
            // terminator being counted.
            QCOMPARE(slice(b, name, 6), (std::vector<uint8_t>{8, 0, 'M', 0, 'A', 0}));
            // The second entry is at 16 + 8 = 24. Named entries come before numbered ones.
            QCOMPARE(get32(b, groups + 24), uint32_t(7));

            // Group 1's image 1 is icon 22; its data entry's RVA maps onto its bytes.
            const size_t entry1 = pe.at("rsrc.groupData[1]") + 6 + 14;
            // IDs run on across groups from firstIconId: group 0 has 20, group 1 has 21 and 22. A
            // group entry is 14 bytes, with the size at +8 and the ID at +12.
            QCOMPARE(get16(b, entry1 + 12), uint16_t(22));
            const size_t dataEntry = pe.at("rsrc.icon[22]");
            // A data entry holds an RVA, unlike the directory entries above it, whose offsets
            // count from the section start.
            QCOMPARE(fileOffset(get32(b, dataEntry)), pe.at("rsrc.iconData[22]"));
            const std::vector<uint8_t> image = encodeImage(smallFourBit());
            QCOMPARE(get32(b, dataEntry + 4), uint32_t(image.size()));
            QCOMPARE(slice(b, pe.at("rsrc.iconData[22]"), image.size()), image);
            QCOMPARE(get32(b, entry1 + 8), uint32_t(image.size()));
        }
    }

    void peLanguagesAndPadding()
    {
        Group g{uint16_t(1), {smallFourBit()}, 2};
        PeOptions options;
        options.paddingBeforeResources = 5000;
        const Built pe = buildPe({g}, options);
        // The padding moves the section by exactly its length, 1024 + 5000 = 6024, with no
        // rounding up.
        QCOMPARE(pe.at("rsrc.section"), size_t(0x400 + 5000));
        const size_t dir = pe.at("rsrc.groupDir[0]");
        // The group's third value, 2, gives three language entries, so it counts the languages
        // beyond the first. Only the first two IDs are compared below.
        QCOMPARE(get16(pe.bytes, dir + 14), uint16_t(3));
        QCOMPARE(get32(pe.bytes, dir + 16), uint32_t(0x0409));
        QCOMPARE(get32(pe.bytes, dir + 24), uint32_t(0x0411));
        // The second language's group names its own copy of the image.
        QCOMPARE(get16(pe.bytes, pe.at("rsrc.groupData[0].lang[1].entry[0]") + 12), uint16_t(2));
        // The first language keeps image 1, so its copy and the second language's can be told
        // apart by ID.
        QCOMPARE(get16(pe.bytes, pe.at("rsrc.groupData[0].entry[0]") + 12), uint16_t(1));
    }

    void neResourceTable()
    {
        Group named{std::string("APP"), {smallFourBit()}};
        Group numbered{uint16_t(5), {smallFourBit()}};
        const Built ne = buildNe({named, numbered});
        const auto& b = ne.bytes;
        const size_t header = get32(b, 0x3C);
        QCOMPARE(header, ne.at("ne.header"));
        QCOMPARE(slice(b, header, 2), (std::vector<uint8_t>{'N', 'E'}));
        // The field at +0x24 is relative to the NE header, not to the start of the file.
        const size_t table = header + get16(b, header + 0x24);
        QCOMPARE(table, ne.at("ne.resourceTable"));
        // Resource offsets and lengths are stored in units of 1 << shift, here 16 bytes.
        const unsigned shift = get16(b, table);
        QCOMPARE(shift, 4u);
        // Icons first: type 0x8003 with two images, IDs 0x8001 and 0x8002.
        QCOMPARE(get16(b, table + 2), uint16_t(0x8003));
        QCOMPARE(get16(b, table + 4), uint16_t(2));
        // Skips the 2-byte shift, the 8-byte type header and the first 12-byte resource record.
        const size_t icon2 = table + 2 + 8 + 12;
        QCOMPARE(get16(b, icon2 + 6), uint16_t(0x8002));
        QCOMPARE(size_t(get16(b, icon2)) << shift, ne.at("ne.iconData[2]"));
        // The length is rounded up to whole units: 120 bytes take 8 units, or 128 bytes, so a
        // reader sees some padding after the image.
        QCOMPARE(get16(b, icon2 + 2), uint16_t((120 + 15) / 16));
        // Group icons: the first by name (a Pascal string in the table), the second by ID.
        const size_t groups = table + 2 + 8 + 24;
        QCOMPARE(groups, ne.at("ne.typeInfo[14]"));
        QCOMPARE(get16(b, groups), uint16_t(0x800E));
        // Without the high bit the ID field is an offset from the start of the table to the name.
        const size_t nameAt = table + get16(b, groups + 8 + 6);
        QCOMPARE(slice(b, nameAt, 4), (std::vector<uint8_t>{3, 'A', 'P', 'P'}));
        QCOMPARE(get16(b, groups + 8 + 12 + 6), uint16_t(0x8005));
        QCOMPARE(get16(b, groups + 8 + 24), uint16_t(0)); // end of the table
        const size_t data = size_t(get16(b, groups + 8 + 12)) << shift;
        QCOMPARE(data, ne.at("ne.groupData[1]"));
        // GRPICONDIR: one image, ID 2.
        QCOMPARE(slice(b, data, 6), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0}));
        // The group names the image by its plain ID 2, while the resource table stores the same ID
        // as 0x8002.
        QCOMPARE(get16(b, data + 6 + 12), uint16_t(2));
    }

    void helpers()
    {
        Built ico = buildIco({smallFourBit()});
        ico.put32(ico.at("ico.entry[0]") + 8, 0xDEADBEEF);
        // The size field of the first entry is at 6 + 8 = 14.
        QCOMPARE(get32(ico.bytes, 14), 0xDEADBEEFu);
        QCOMPARE(ico.truncated(10).bytes.size(), size_t(10));
        // The named offsets outlive the cut, even when they point past the end: the image would
        // start at 6 + 16 = 22, though only 10 bytes remain.
        QCOMPARE(ico.truncated(10).at("ico.image[0]"), size_t(22));
    }
};

// Runs without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(FixtureSelfTest)
#include "fixture_selftest.moc"
