// The PNG decoder against the one it replaced (libspng, given the same chunks): on every colour
// type and bit depth, interlaced or not, every filter, and the damaged and unusual files a reader
// meets (transparency and palette chunks of the wrong size, place or count, indices past the
// palette, image data split, cut short, overlong or with a wrong checksum, bad headers), both
// decode the same pixels or both refuse.

#include "core/PngCodec.h"
#include "tests/support/fixtures/PngWriter.h"
#include "tests/support/png_reference/SpngReference.h"

#include <QTest>

#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using fixture::rawpng::Bytes;
using fixture::rawpng::Chunk;
using fixture::rawpng::chunksOf;
using fixture::rawpng::Image;
using fixture::rawpng::palette;
using fixture::rawpng::serialise;
using fixture::rawpng::zlibStream;

// Gives the position of the first chunk of the type, or chunks.size() when there is none.
// insertBefore turns that value into an append; an edit that may meet a file without the chunk has
// to test for it before indexing or erasing.
size_t indexOf(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type)
            return i;
    return chunks.size();
}

// The edits to a well-formed file, each one row.
using Edit = std::function<void(std::vector<Chunk>&, const Image&, const Bytes& rows)>;

// Places the chunk directly ahead of the first one of the type, so successive calls with "IDAT"
// keep their order: the second chunk lands behind the first, next to the image data. Without a
// chunk of that type it goes to the end of the list.
void insertBefore(std::vector<Chunk>& chunks, const std::string& type, Chunk chunk)
{
    chunks.insert(chunks.begin() + ptrdiff_t(indexOf(chunks, type)), std::move(chunk));
}

// Built once and shared by every data row of the test. Each edit changes the chunk list in place
// and counts on a freshly made one, so no edit sees another's changes; its name ends up in the
// failure message.
const std::vector<std::pair<const char*, Edit>>& edits()
{
    static const std::vector<std::pair<const char*, Edit>> list = {
        {"as written", [](auto&, auto&, auto&) {}},
        {"tRNS of 2 bytes",
         [](auto& c, auto&, auto&) {
             // The same two bytes mean different things by colour type: a grey key of 3, alphas 0
             // and 3 for the first two palette entries, or a wrong size for truecolour, whose key
             // takes 6 bytes.
             insertBefore(c, "IDAT", {"tRNS", {0, 3}});
         }},
        {"tRNS of 6 bytes",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", {0, 3, 0, 9, 0, 1}});
         }},
        {"tRNS of 1 byte",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", {7}});
         }},
        {"tRNS of 3 bytes",
         [](auto& c, auto&, auto&) {
             // Three alphas are one too many for a 1-bit palette image, which is built with 2
             // entries, but fit the 4 or 5 entries of the deeper ones.
             insertBefore(c, "IDAT", {"tRNS", {7, 200, 0}});
         }},
        {"empty tRNS",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", {}});
         }},
        {"tRNS of 300 bytes",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", Bytes(300, 9)});
         }},
        {"grey key past the depth",
         [](auto& c, auto&, auto&) {
             // The key is 65535, which a grey sample can reach only at 16 bits; at 8 bits the
             // largest is 255.
             insertBefore(c, "IDAT", {"tRNS", {0xFF, 0xFF}});
         }},
        {"tRNS damaged",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", {0, 3}, true});
         }},
        {"tRNS twice",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", {0, 3}});
             insertBefore(c, "IDAT", {"tRNS", {0, 3}});
         }},
        {"tRNS after the image data",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IEND", {"tRNS", {0, 3}});
         }},
        {"tRNS before PLTE",
         [](auto& c, auto&, auto&) {
             // Position 1 is right behind the header chunk, hence ahead of a PLTE if the file has
             // one.
             c.insert(c.begin() + 1, {"tRNS", {0, 3}});
         }},
        {"no PLTE",
         [](auto& c, auto&, auto&) {
             const size_t i = indexOf(c, "PLTE");
             // Erasing at the end position would be undefined, so a file without a palette stays
             // as it is.
             if (i < c.size())
                 c.erase(c.begin() + ptrdiff_t(i));
         }},
        {"PLTE of 2 entries",
         [](auto& c, auto&, auto&) {
             // A palette already there is replaced in place, so that the file does not end up with
             // two. Palette images of 2 bits and more are made for 4 or 5 entries, so their pixels
             // may point past the 2 left here.
             const size_t i = indexOf(c, "PLTE");
             if (i < c.size())
                 c[i].data = palette(2);
             else
                 insertBefore(c, "IDAT", {"PLTE", palette(2)});
         }},
        {"PLTE of 256 entries",
         [](auto& c, auto&, auto&) {
             const size_t i = indexOf(c, "PLTE");
             if (i < c.size())
                 c[i].data = palette(256);
             else
                 insertBefore(c, "IDAT", {"PLTE", palette(256)});
         }},
        {"PLTE of 257 entries",
         [](auto& c, auto&, auto&) {
             // One entry more than an 8-bit index can reach, 771 bytes in all.
             insertBefore(c, "IDAT", {"PLTE", palette(257)});
         }},
        {"PLTE of 4 bytes",
         [](auto& c, auto&, auto&) {
             // Palette entries take 3 bytes each, so 4 bytes are no whole number of them.
             insertBefore(c, "IDAT", {"PLTE", {1, 2, 3, 4}});
         }},
        {"empty PLTE",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"PLTE", {}});
         }},
        {"PLTE damaged",
         [](auto& c, auto&, auto&) {
             const size_t i = indexOf(c, "PLTE");
             if (i < c.size())
                 c[i].badCrc = true;
             else
                 insertBefore(c, "IDAT", {"PLTE", palette(4), true});
         }},
        {"PLTE twice",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"PLTE", palette(4)});
         }},
        {"PLTE after the image data",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IEND", {"PLTE", palette(4)});
         }},
        {"PLTE after the image data, damaged",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IEND", {"PLTE", palette(2), true});
         }},
        {"tRNS after the image data, damaged",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IEND", {"tRNS", {0, 3}, true});
         }},
        {"image data in three chunks",
         [](auto& c, auto&, auto&) {
             const size_t i = indexOf(c, "IDAT");
             // A copy, because the chunk's own data is cut to its first third below. The last
             // piece takes the remainder: 100 bytes are split into 33, 33 and 34.
             const Bytes all = c[i].data;
             const size_t third = all.size() / 3;
             c[i].data.assign(all.begin(), all.begin() + ptrdiff_t(third));
             c.insert(c.begin() + ptrdiff_t(i) + 1,
                      {"IDAT",
                       Bytes(all.begin() + ptrdiff_t(third), all.begin() + ptrdiff_t(2 * third))});
             c.insert(c.begin() + ptrdiff_t(i) + 2,
                      {"IDAT", Bytes(all.begin() + ptrdiff_t(2 * third), all.end())});
         }},
        {"an empty IDAT before the data",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"IDAT", {}});
         }},
        {"image data in chunks of one byte",
         [](auto& c, auto&, auto&) {
             const size_t i = indexOf(c, "IDAT");
             // Copied before the erase destroys the chunk. Byte k then goes in at i + k, which
             // keeps the stream in order and pushes the chunks behind it back.
             const Bytes all = c[i].data;
             c.erase(c.begin() + ptrdiff_t(i));
             for (size_t k = 0; k < all.size(); ++k)
                 c.insert(c.begin() + ptrdiff_t(i + k), {"IDAT", {all[k]}});
         }},
        {"stored blocks",
         [](auto& c, auto&, const Bytes& rows) {
             // compress2 needs room for the worst case and overwrites size with the length really
             // written, to which the buffer is then cut. Level 0 stores the rows without
             // compressing them.
             uLongf size = compressBound(uLong(rows.size()));
             Bytes out(size);
             compress2(out.data(), &size, rows.data(), uLong(rows.size()), 0);
             out.resize(size);
             c[indexOf(c, "IDAT")].data = out;
         }},
        {"a window of 64 KiB claimed",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             // The low four bits, 8, still say deflate; the high four, also 8, claim a window of
             // 2^(8 + 8) bytes, twice the format's limit of 32 KiB.
             d[0] = 0x88;
             // The two header bytes, read as one big-endian number, must be a multiple of 31, or
             // the file would fail on that instead of on the window. With 0x80 left after the
             // mask, 0x8880 % 31 is 7, so 24 is added and 0x8898 divides evenly. The outer % 31
             // turns an addend of 31 into 0.
             d[1] = uint8_t((d[1] & 0xE0) + (31 - (uint32_t(0x88) << 8 | (d[1] & 0xE0)) % 31) % 31);
         }},
        {"image data damaged", [](auto& c, auto&, auto&) { c[indexOf(c, "IDAT")].badCrc = true; }},
        {"stream cut short",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             d.resize(d.size() * 2 / 3);
         }},
        {"stream without its checksum",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             // The last four bytes of a zlib stream are its Adler-32; the compressed data ahead of
             // them stays whole.
             d.resize(d.size() - 4);
         }},
        {"wrong checksum",
         [](auto& c, auto&, auto&) { c[indexOf(c, "IDAT")].data.back() ^= 0x55; }},
        {"garbage after the stream",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             d.insert(d.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2});
         }},
        {"a stream of more rows than the image",
         [](auto& c, auto&, const Bytes& rows) {
             Bytes more = rows;
             more.insert(more.end(), rows.begin(), rows.end());
             c[indexOf(c, "IDAT")].data = zlibStream(more);
         }},
        {"a stream of one byte too few",
         [](auto& c, auto&, const Bytes& rows) {
             // The stream itself is complete and its checksum right; only the last row lacks its
             // final byte.
             c[indexOf(c, "IDAT")].data = zlibStream(Bytes(rows.begin(), rows.end() - 1));
         }},
        {"preset dictionary flag",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             // Sets the dictionary bit and clears the five check bits, which the next line
             // computes anew so that the header still divides by 31. From 0x78 0x9C this gives
             // 0xA0, then 0xBB.
             d[1] = uint8_t((d[1] | 0x20) & 0xE0);
             d[1] = uint8_t(d[1] + (31 - (uint32_t(d[0]) << 8 | d[1]) % 31) % 31);
         }},
        {"not deflate", [](auto& c, auto&, auto&) { c[indexOf(c, "IDAT")].data[0] = 0x79; }},
        {"IEND with data",
         [](auto& c, auto&, auto&) {
             c.back().data = {1, 2, 3};
         }},
        {"IEND damaged", [](auto& c, auto&, auto&) { c.back().badCrc = true; }},
        {"IHDR damaged", [](auto& c, auto&, auto&) { c.front().badCrc = true; }},
        {"IHDR of 14 bytes", [](auto& c, auto&, auto&) { c.front().data.push_back(0); }},
        {"compression method 1", [](auto& c, auto&, auto&) { c.front().data[10] = 1; }},
        {"filter method 1", [](auto& c, auto&, auto&) { c.front().data[11] = 1; }},
        {"interlace method 2", [](auto& c, auto&, auto&) { c.front().data[12] = 2; }},
        {"bit depth 3", [](auto& c, auto&, auto&) { c.front().data[8] = 3; }},
        {"colour type 5", [](auto& c, auto&, auto&) { c.front().data[9] = 5; }},
        {"width 2^31", [](auto& c, auto&, auto&) { c.front().data[0] = 0x80; }},
    };
    return list;
}

} // namespace

// Each data row is one pixel format. For it the test builds images of several sizes and filter
// sets, applies every edit to the chunks, serialises them and hands the same bytes to both
// decoders.
class PngReferenceTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheReference_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        // The depths PNG allows for each colour type: 15 formats, doubled to 30 rows by
        // interlacing.
        const std::vector<std::pair<int, std::vector<int>>> formats = {
            {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
        for (const auto& [type, depths] : formats)
            for (int depth : depths)
                for (bool adam7 : {false, true})
                    QTest::addRow("type %d, %d-bit%s", type, depth, adam7 ? ", interlaced" : "")
                        << type << depth << adam7;
    }

    void sameAsTheReference()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        // Seeded from the format alone, so a failing row repeats with the same pixels: type 3,
        // 4-bit, interlaced gives 393 + 28 + 1 = 422. The generator runs on across sizes and
        // filter sets, so changing their order changes the later images.
        std::mt19937 random(uint32_t(colourType * 131 + depth * 7 + interlaced));
        // Differences are gathered rather than failing at the first, so one run shows every file
        // on which the decoders part.
        QStringList differences;
        // The odd widths leave rows that end inside a byte at low depths (13 pixels of 1 bit fill
        // 2 bytes but for 3 bits), and the tiny sizes leave some interlace passes empty.
        for (const auto& [width, height] :
             {std::pair{13u, 7u}, {1u, 1u}, {3u, 2u}, {2u, 5u}, {33u, 17u}}) {
            // The last value is the palette size: 2 entries at 1 bit, 4 at 2 bits, 5 at 4 and 8
            // bits, and 0 for the other colour types.
            Image image{width,      height,     depth,
                        colourType, interlaced, colourType == 3 ? std::min(1 << depth, 5) : 0};
            // One file with every filter in use, one with Paeth alone (rows undone in pairs and
            // threes), one with the filter types past the five.
            for (const auto& filters : {std::vector<uint8_t>{0, 1, 2, 3, 4},
                                        std::vector<uint8_t>{4}, std::vector<uint8_t>{4, 5}}) {
                // Made once per filter set, so all edits work on the same rows and differ only in
                // what they change.
                const Bytes rows = image.rows(random, filters);
                for (const auto& [name, edit] : edits()) {
                    std::vector<Chunk> chunks = chunksOf(image, rows);
                    edit(chunks, image, rows);
                    const Bytes png = serialise(chunks);
                    const auto ours = glyph::decodePngPixels(png);
                    const auto theirs = reference::spngDecode(png);
                    QStringList used;
                    for (const uint8_t filter : filters)
                        used << QString::number(filter);
                    const QString what = QStringLiteral("%1x%2, filters %3, %4")
                                             .arg(width)
                                             .arg(height)
                                             .arg(used.join(u' '))
                                             .arg(name);
                    // Whether each decoder accepts the file is settled first; pixels are compared
                    // only when both did, and a refusal by both counts as agreement.
                    if (ours.has_value() != theirs.has_value())
                        differences << what
                                           + (ours ? ": decoded, the reference refuses"
                                                   : ": refused, the reference decodes");
                    else if (ours && ours->pixels != theirs->pixels)
                        differences << what + ": other pixels";
                }
            }
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }
};

QTEST_GUILESS_MAIN(PngReferenceTest)
#include "PngReferenceTest.moc"
