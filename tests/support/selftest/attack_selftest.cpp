// The crafted-file builders (AttackFixtures.h) against what their comments promise: zero PNGs that
// an independent decoder (Qt's, over libpng) reads at their size with every chunk's CRC right and
// every zlib payload inflating to the length asked for; byte ranges that differ as promised and
// stay inside the file; a section table and a sparse NE laid out as described.

#include "tests/support/fixtures/AttackFixtures.h"

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace fixture;
using namespace fixture::attack;

namespace {

uint16_t get16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(get16(b, at)) | uint32_t(get16(b, at + 2)) << 16;
}
uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8
           | b.at(at + 3);
}
std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

// CRC-32 as the PNG format defines it, bit by bit (independent of zlib's tables).
uint32_t crc32(const uint8_t* data, size_t size)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
    bool crcRight = false;
};

// The chunks after the signature; an empty list when the signature is wrong or a chunk is cut.
std::vector<Chunk> chunks(const std::vector<uint8_t>& png)
{
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || slice(png, 0, 8) != signature)
        return {};
    std::vector<Chunk> out;
    for (size_t at = 8; at < png.size();) {
        if (png.size() - at < 12)
            return {};
        const size_t length = be32(png, at);
        if (png.size() - at - 12 < length)
            return {};
        Chunk c;
        c.type.assign(png.begin() + long(at + 4), png.begin() + long(at + 8));
        c.data = slice(png, at + 8, length);
        c.crcRight = crc32(png.data() + at + 4, length + 4) == be32(png, at + 8 + length);
        out.push_back(std::move(c));
        at += 12 + length;
    }
    return out;
}

// A zlib stream's inflated bytes (qUncompress wants the expected length before the stream).
QByteArray inflate(const std::vector<uint8_t>& zlib, uint32_t expected)
{
    QByteArray in(4, '\0');
    for (int i = 0; i < 4; ++i)
        in[i] = char(expected >> (24 - 8 * i));
    in.append(reinterpret_cast<const char*>(zlib.data()), qsizetype(zlib.size()));
    return qUncompress(in);
}

QImage decoded(const std::vector<uint8_t>& png)
{
    return QImage::fromData(png.data(), int(png.size()), "PNG");
}

// Where a PE data entry's RVA lies in the file (the builders' resources: VA 0x3000).
size_t rvaToFile(const Built& pe, uint32_t rva)
{
    return pe.at("rsrc.section") + (rva - 0x3000);
}

} // namespace

class AttackFixtureSelfTest : public QObject {
    Q_OBJECT
private slots:
    void zeroPng_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("colourType");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QString>("ancillary");
        // The filtered scanlines' length, worked out by hand from the format: rows of filter
        // byte and samples; Adam7 passes of 37 x 21 have 5x3, 5x3, 10x3, 9x6, 19x5, 18x11 and
        // 37x10 pixels.
        QTest::addColumn<int>("filtered");
        QTest::newRow("8-bit RGBA") << 37 << 21 << 8 << 6 << false << "" << 21 * (1 + 37 * 4);
        QTest::newRow("16-bit RGBA") << 37 << 21 << 16 << 6 << false << "" << 21 * (1 + 37 * 8);
        QTest::newRow("8-bit RGBA, Adam7") << 37 << 21 << 8 << 6 << true << "" << 3149;
        QTest::newRow("16-bit RGBA, Adam7")
            << 37 << 21 << 16 << 6 << true << ""
            << 3 * 41 + 3 * 41 + 3 * 81 + 6 * 73 + 5 * 153 + 11 * 145 + 10 * 297;
        QTest::newRow("8-bit grey, Adam7")
            << 37 << 21 << 8 << 0 << true << ""
            << 3 * 6 + 3 * 6 + 3 * 11 + 6 * 10 + 5 * 20 + 11 * 19 + 10 * 38;
        QTest::newRow("16-bit RGB") << 37 << 21 << 16 << 2 << false << "" << 21 * (1 + 37 * 6);
        QTest::newRow("8-bit palette") << 37 << 21 << 8 << 3 << false << "" << 21 * (1 + 37);
        QTest::newRow("16-bit grey and alpha") << 5 << 3 << 16 << 4 << false << "" << 3 * 21;
        // 1 x 1 interlaced: only the first pass holds a pixel; 2 x 1: the first and sixth.
        QTest::newRow("1 x 1, Adam7") << 1 << 1 << 8 << 6 << true << "" << 5;
        QTest::newRow("2 x 1, Adam7") << 2 << 1 << 8 << 6 << true << "" << 10;
        QTest::newRow("iCCP") << 9 << 9 << 16 << 6 << true << "iCCP"
                              << 2 * 17 + 2 * 9 + 1 * 25 + 3 * 17 + 2 * 41 + 5 * 33 + 4 * 73;
        QTest::newRow("zTXt") << 9 << 9 << 8 << 6 << false << "zTXt" << 9 * 37;
        QTest::newRow("iTXt") << 9 << 9 << 8 << 6 << false << "iTXt" << 9 * 37;
    }

    void zeroPng()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, depth);
        QFETCH(int, colourType);
        QFETCH(bool, interlaced);
        QFETCH(QString, ancillary);
        QFETCH(int, filtered);
        constexpr uint32_t kInflated = 100000;
        const ZeroPng shape{.width = width,
                            .height = height,
                            .bitDepth = depth,
                            .colourType = colourType,
                            .interlaced = interlaced,
                            .ancillary = ancillary.toStdString(),
                            .ancillaryInflated = ancillary.isEmpty() ? 0 : kInflated};
        const std::vector<uint8_t> png = attack::zeroPng(shape);

        const std::vector<Chunk> list = chunks(png);
        QVERIFY(list.size() >= 3);
        std::vector<std::string> types;
        for (const Chunk& c : list) {
            QVERIFY2(c.crcRight, c.type.c_str());
            types.push_back(c.type);
        }
        std::vector<std::string> expected = {"IHDR"};
        if (!ancillary.isEmpty() && ancillary == "iCCP")
            expected.push_back("iCCP"); // before PLTE
        if (colourType == 3)
            expected.push_back("PLTE");
        if (!ancillary.isEmpty() && ancillary != "iCCP")
            expected.push_back(ancillary.toStdString());
        expected.insert(expected.end(), {"IDAT", "IEND"});
        QCOMPARE(types, expected);
        QCOMPARE(
            slice(list[0].data, 8, 5),
            (std::vector<uint8_t>{uint8_t(depth), uint8_t(colourType), 0, 0, uint8_t(interlaced)}));
        QCOMPARE(pngHeader(shape), slice(png, 0, 8 + 12 + 13));

        // The image data: every filtered scanline byte zero, as many as the format says.
        const std::vector<uint8_t>& idat = list[list.size() - 2].data;
        const QByteArray rows = inflate(idat, uint32_t(filtered));
        QCOMPARE(rows.size(), qsizetype(filtered));
        QCOMPARE(rows.count('\0'), qsizetype(filtered));

        if (!ancillary.isEmpty()) {
            const Chunk& extra = list[1 + (colourType == 3 && ancillary != "iCCP" ? 1 : 0)];
            // The header fields before the zlib data, then the data, inflating to the length
            // asked for: zeros for a profile, the letter x for text.
            const std::vector<uint8_t> head =
                ancillary == "iCCP" ? std::vector<uint8_t>{'I', 'C', 'C', ' ', 'p', 'r', 'o',
                                                           'f', 'i', 'l', 'e', 0,   0}
                : ancillary == "zTXt"
                    ? std::vector<uint8_t>{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0}
                    : std::vector<uint8_t>{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 0, 0};
            QCOMPARE(slice(extra.data, 0, head.size()), head);
            const QByteArray payload =
                inflate(slice(extra.data, head.size(), extra.data.size() - head.size()), kInflated);
            QCOMPARE(payload.size(), qsizetype(kInflated));
            QCOMPARE(payload.count(ancillary == "iCCP" ? '\0' : 'x'), qsizetype(kInflated));
        }

        // An independent decoder reads it at its size, every pixel zero (or opaque black).
        const QImage image = decoded(png);
        QCOMPARE(image.size(), QSize(width, height));
        const QRgb zero = colourType == 4 || colourType == 6 ? 0u : 0xFF000000u;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(image.pixel(x, y), zero);

        // Incomplete: the same chunks without IEND.
        ZeroPng cut = shape;
        cut.complete = false;
        const std::vector<uint8_t> broken = attack::zeroPng(cut);
        QCOMPARE(broken, slice(png, 0, png.size() - 12));
    }

    void peImageRanges_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<bool>("dib");
        QTest::newRow("PNG") << 5 << false;
        QTest::newRow("DIB") << 5 << true;
        QTest::newRow("one group") << 1 << false;
    }

    // Group k's one entry names RT_ICON k + 1, whose data entry names the shared image's offset
    // with its length plus k, inside the resources.
    void peImageRanges()
    {
        QFETCH(int, groups);
        QFETCH(bool, dib);
        const std::vector<uint8_t> png = attack::zeroPng(16);
        const Built pe =
            dib ? groupsOfDistinctDibs(groups, 8) : groupsNamingDistinctRanges(groups, png);
        const size_t imageSize = dib ? 40 + 8 * 8 * 4 + 8 * 4 : png.size();
        std::set<uint32_t> rvas;
        for (int k = 0; k < groups; ++k) {
            const size_t entry = pe.at("rsrc.groupData[" + std::to_string(k) + "].entry[0]");
            QCOMPARE(get16(pe.bytes, entry + 12), uint16_t(k + 1));
            const size_t data = pe.at("rsrc.icon[" + std::to_string(k + 1) + "]");
            rvas.insert(get32(pe.bytes, data));
            QCOMPARE(size_t(get32(pe.bytes, data + 4)), imageSize + size_t(k));
            QCOMPARE(get32(pe.bytes, entry + 8), get32(pe.bytes, data + 4));
        }
        QCOMPARE(rvas.size(), size_t(1));
        const size_t at = rvaToFile(pe, *rvas.begin());
        QVERIFY(at + imageSize + size_t(groups - 1) <= pe.at("rsrc.end"));
        if (dib) {
            // BITMAPINFOHEADER: 8 x (2 * 8), 32 bits.
            QCOMPARE(get32(pe.bytes, at), 40u);
            QCOMPARE(get32(pe.bytes, at + 4), 8u);
            QCOMPARE(get32(pe.bytes, at + 8), 16u);
            QCOMPARE(get16(pe.bytes, at + 14), uint16_t(32));
        } else {
            QCOMPARE(slice(pe.bytes, at, png.size()), png);
        }
    }

    void icoImageRanges()
    {
        const std::vector<uint8_t> png = attack::zeroPng(16);
        const Built ico = icoNamingDistinctRanges(4, png);
        QCOMPARE(get16(ico.bytes, 4), uint16_t(4));
        const size_t image = ico.at("ico.image[0]");
        QCOMPARE(image, size_t(6 + 4 * 16));
        for (size_t i = 0; i < 4; ++i) {
            const size_t entry = 6 + 16 * i;
            QCOMPARE(size_t(get32(ico.bytes, entry + 12)), image);
            QCOMPARE(size_t(get32(ico.bytes, entry + 8)), png.size() + i);
        }
        QCOMPARE(ico.bytes.size(), image + png.size() + 4);
        QCOMPARE(slice(ico.bytes, image, png.size()), png);
    }

    void sharedDirectoryRanges()
    {
        const Built pe = groupsWithDistinctDirectories(4, 3);
        const size_t first = pe.at("rsrc.groupDataEntry[0]");
        const uint32_t rva = get32(pe.bytes, first);
        const size_t directory = rvaToFile(pe, rva);
        QCOMPARE(directory, pe.at("rsrc.groupData[0]"));
        QCOMPARE(slice(pe.bytes, directory, 6), (std::vector<uint8_t>{0, 0, 1, 0, 3, 0}));
        std::set<uint16_t> ids;
        for (size_t i = 0; i < 3; ++i)
            ids.insert(get16(pe.bytes, directory + 6 + 14 * i + 12));
        QCOMPARE(ids.size(), size_t(3));
        for (size_t k = 0; k < 4; ++k) {
            const size_t at = pe.at("rsrc.groupDataEntry[" + std::to_string(k) + "]");
            QCOMPARE(get32(pe.bytes, at), rva);
            QCOMPARE(get32(pe.bytes, at + 4), uint32_t(6 + 3 * 14 + k));
        }
        QVERIFY(directory + 6 + 3 * 14 + 3 <= pe.at("rsrc.end"));
    }

    void overlappingRanges()
    {
        const Built ico = icoOverlappingRanges(4, 1000);
        const size_t data = 6 + 4 * 16;
        QCOMPARE(ico.bytes.size(), data + 3 * 64 + 1000);
        for (size_t i = 0; i < 4; ++i) {
            const size_t entry = 6 + 16 * i;
            QCOMPARE(slice(ico.bytes, entry, 8), (std::vector<uint8_t>{1, 1, 0, 0, 1, 0, 32, 0}));
            QCOMPARE(get32(ico.bytes, entry + 8), 1000u);
            const size_t at = get32(ico.bytes, entry + 12);
            QCOMPARE(at, data + 64 * i);
            // A 1 x 1 32-bit DIB with its mask: 48 bytes.
            QCOMPARE(get32(ico.bytes, at), 40u);
            QCOMPARE(get32(ico.bytes, at + 4), 1u);
            QCOMPARE(get32(ico.bytes, at + 8), 2u);
            QCOMPARE(get16(ico.bytes, at + 14), uint16_t(32));
        }
    }

    void repeatedImage()
    {
        const Built pe = groupsRepeatingOneImage(3, 4, 4096);
        const size_t first = pe.at("rsrc.groupDataEntry[0]");
        for (size_t k = 1; k < 3; ++k)
            QCOMPARE(slice(pe.bytes, pe.at("rsrc.groupDataEntry[" + std::to_string(k) + "]"), 8),
                     slice(pe.bytes, first, 8));
        const size_t directory = rvaToFile(pe, get32(pe.bytes, first));
        QCOMPARE(get16(pe.bytes, directory + 4), uint16_t(4));
        for (size_t i = 0; i < 4; ++i) {
            QCOMPARE(get32(pe.bytes, directory + 6 + 14 * i + 8), 4096u);
            QCOMPARE(get16(pe.bytes, directory + 6 + 14 * i + 12), uint16_t(1));
        }
        QCOMPARE(get32(pe.bytes, pe.at("rsrc.icon[1]") + 4), 4096u);
        QCOMPARE(get32(pe.bytes, pe.at("rsrc.iconData[1]")), 40u); // a DIB
    }

    void manySectionsTable()
    {
        constexpr int kSections = 300;
        const Built pe = manySections(kSections, 2);
        const auto& b = pe.bytes;
        const size_t sig = get32(b, 0x3C);
        QCOMPARE(get16(b, sig + 6), uint16_t(kSections));
        const size_t opt = sig + 24;
        const size_t table = opt + get16(b, sig + 20);
        QCOMPARE(table, pe.at("pe.sections"));
        QVERIFY(get32(b, opt + 60) >= table + 40 * kSections); // SizeOfHeaders
        const uint32_t rsrcRva = get32(b, opt + 96 + 2 * 8);
        const uint32_t imageSize = get32(b, opt + 56);

        // The last header is the resources', and no other section holds their RVA or overlaps
        // another.
        const size_t last = table + 40 * (kSections - 1);
        QCOMPARE(last, pe.at("pe.section.rsrc"));
        QCOMPARE(slice(b, last, 6), (std::vector<uint8_t>{'.', 'r', 's', 'r', 'c', 0}));
        QCOMPARE(get32(b, last + 12), rsrcRva);
        QCOMPARE(size_t(get32(b, last + 20)), pe.at("rsrc.section"));
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (int s = 0; s < kSections; ++s) {
            const size_t h = table + 40 * size_t(s);
            const uint32_t va = get32(b, h + 12), size = get32(b, h + 8);
            QVERIFY(va + size <= imageSize);
            if (s + 1 < kSections)
                QVERIFY(rsrcRva < va || rsrcRva - va >= size);
            spans.emplace_back(va, va + size);
        }
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            QVERIFY(spans[i - 1].second <= spans[i].first);

        // The resources are whole at their new place: group 1's image is a 1 x 1 DIB.
        const size_t data = pe.at("rsrc.icon[2]");
        const size_t image = size_t(get32(b, data)) - rsrcRva + pe.at("rsrc.section");
        QCOMPARE(image, pe.at("rsrc.iconData[2]"));
        QCOMPARE(get32(b, image), 40u);
        QCOMPARE(get32(b, image + 4), 1u);
    }

    void sparseNeSpan_data()
    {
        QTest::addColumn<qulonglong>("fileSize");
        QTest::addColumn<int>("unitShift"); // fileSize's unit: 2^unitShift bytes
        QTest::addColumn<int>("shift");     // the NE alignment shift expected
        QTest::newRow("64 MiB") << qulonglong(64) << 20 << 10;
        QTest::newRow("64 GiB") << qulonglong(64) << 30 << 20;
    }

    void sparseNeSpan()
    {
        QFETCH(qulonglong, fileSize);
        QFETCH(int, unitShift);
        QFETCH(int, shift);
        const uint64_t size = uint64_t(fileSize) << unitShift;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.filePath("span.exe").toStdString();
        writeSparseNeSpan(path, size);
        struct stat st {};
        QCOMPARE(::stat(path.c_str(), &st), 0);
        QCOMPARE(uint64_t(st.st_size), size);
        QVERIFY(uint64_t(st.st_blocks) * 512 < (uint64_t(1) << 20)); // a hole but for a few KiB

        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> head(4096);
        in.read(reinterpret_cast<char*>(head.data()), long(head.size()));
        const size_t ne = get32(head, 0x3C);
        QCOMPARE(slice(head, ne, 2), (std::vector<uint8_t>{'N', 'E'}));
        const size_t table = ne + get16(head, ne + 0x24);
        QCOMPARE(int(get16(head, table)), shift);
        // Type blocks: icons (one image), then groups (one group).
        QCOMPARE(get16(head, table + 2), uint16_t(0x8003));
        const size_t icon = table + 2 + 8;
        QCOMPARE(get16(head, icon), uint16_t(2));
        QCOMPARE((uint64_t(get16(head, icon)) + get16(head, icon + 2)) << shift, size);
        const size_t group = icon + 12 + 8;
        QCOMPARE(get16(head, group - 8), uint16_t(0x800E));
        QCOMPARE(get16(head, group), uint16_t(1));

        // The group directory at unit 1 names image 1 and claims no byte count; the image at
        // unit 2 is a 32 x 32 32-bit DIB.
        std::vector<uint8_t> directory(20), dib(16);
        in.seekg(std::streamoff(1) << shift);
        in.read(reinterpret_cast<char*>(directory.data()), 20);
        QCOMPARE(slice(directory, 0, 6), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0}));
        QCOMPARE(get32(directory, 6 + 8), 0u);
        QCOMPARE(get16(directory, 6 + 12), uint16_t(1));
        in.seekg(std::streamoff(2) << shift);
        in.read(reinterpret_cast<char*>(dib.data()), 16);
        QCOMPARE(get32(dib, 0), 40u);
        QCOMPARE(get32(dib, 4), 32u);
        QCOMPARE(get16(dib, 14), uint16_t(32));
    }
};

QTEST_GUILESS_MAIN(AttackFixtureSelfTest)
#include "attack_selftest.moc"
