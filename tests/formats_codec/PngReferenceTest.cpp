// The PNG decoder against the one it replaced (libspng, given the same chunks): on every colour
// type and bit depth, interlaced or not, every filter, and the damaged and unusual files a reader
// meets (transparency and palette chunks of the wrong size, place or count, indices past the
// palette, image data split, cut short, overlong or with a wrong checksum, bad headers), both
// decode the same pixels or both refuse.

#include "platform/shell/formats/PngCodec.h"
#include "tests/png_reference/SpngReference.h"

#include <QTest>

#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v with its high byte first, the order PNG uses: 13 becomes 00 00 00 0D. The shift is
// signed so that the loop can end below zero.
void put32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

struct Chunk {
    std::string type;
    Bytes data;
    // Makes serialise() write a CRC that does not match; type, length and data stay as given.
    bool badCrc = false;
};

// A PNG as a list of chunks, written with their lengths and CRCs.
Bytes serialise(const std::vector<Chunk>& chunks)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        put32(out, uint32_t(c.data.size()));
        // The CRC covers type and data but not the length, so it starts after the length field.
        // Adding 1 for badCrc gives a different value even when it wraps. Since CRCs are computed
        // here, after the edits, changed data still gets a matching CRC unless badCrc is set.
        const size_t start = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start)))
                       + (c.badCrc ? 1 : 0));
    }
    return out;
}

Bytes zlibStream(const Bytes& raw)
{
    // compressBound() is the worst case, so compress2() has room enough; it then sets size to the
    // bytes really written.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6);
    out.resize(size);
    return out;
}

// An image of random samples with random filters, its chunks editable before it is written.
struct Image {
    uint32_t width, height;
    int depth, colourType;
    bool interlaced;
    // Stays 0 except for colour type 3, where rows() and chunksOf() use it.
    int paletteEntries = 0;

    // Samples per pixel: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for grey or a palette
    // index.
    int channels() const
    {
        return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    }

    // The raw rows (every pass's, each with its filter byte), the filters chosen at random among
    // `filters` and applied for real (a decoder must undo them).
    Bytes rows(std::mt19937& random, const std::vector<uint8_t>& filters) const
    {
        // The first column and row of a pass and the steps between its pixels. The seven passes
        // below are PNG's Adam7 scheme; a plain image is one pass with steps of 1.
        struct Pass {
            uint32_t x, y, dx, dy;
        };
        const std::vector<Pass> passes =
            interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                       : std::vector<Pass>{{0, 0, 1, 1}};
        // Filters look back a whole pixel, but at least one byte: 1-bit grey gives 0, raised to 1,
        // while 16-bit RGB gives 6.
        const size_t bpp = size_t(std::max(1, channels() * depth / 8));
        Bytes out;
        for (const Pass& p : passes) {
            // The number of columns in the pass, rounded up. Width 13 with x 4 and dx 8 gives (13
            // - 4 + 7) / 8 = 2, columns 4 and 12. The comparison keeps the unsigned subtraction
            // from wrapping when the image ends before x.
            const uint64_t w = width > p.x ? (width - p.x + p.dx - 1) / p.dx : 0;
            const uint64_t h = height > p.y ? (height - p.y + p.dy - 1) / p.dy : 0;
            // An empty pass adds nothing to the stream, not even filter bytes. An interlaced 1x1
            // image has just its first pass.
            if (!w || !h)
                continue;
            // Rows end on a byte boundary: 13 pixels of 1 bit take 2 bytes. The spare bits are
            // random too, so a decoder has to ignore them.
            const size_t rowBytes = size_t((w * channels() * depth + 7) / 8);
            // The row above the first one counts as zeros, and this starts afresh for each pass.
            Bytes previous(rowBytes, 0);
            for (uint64_t y = 0; y < h; ++y) {
                Bytes row(rowBytes);
                for (uint8_t& b : row)
                    b = uint8_t(random());
                // With 5 entries the indices run from 0 to 6, so 5 and 6 are past the palette.
                // Smaller depths keep their random bits, and at 4 bits these can also exceed the
                // palette.
                if (colourType == 3 && depth == 8)
                    for (uint8_t& b : row)
                        b = uint8_t(b % (paletteEntries + 2)); // some indices past the palette
                const uint8_t filter = filters[random() % filters.size()];
                out.push_back(filter);
                for (size_t i = 0; i < rowBytes; ++i) {
                    // The left, upper and upper-left bytes, taken from the unfiltered rows because
                    // a decoder has those restored when it needs them. Neighbours outside the
                    // image count as 0.
                    const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i],
                              c = i >= bpp ? previous[i - bpp] : 0;
                    int predictor = 0;
                    switch (filter) {
                    case 1:
                        predictor = a;
                        break;
                    case 2:
                        predictor = b;
                        break;
                    case 3:
                        // The sum is an int and does not wrap: 200 and 100 average to 150.
                        predictor = (a + b) / 2;
                        break;
                    case 4: {
                        // Paeth: the distances of a + b - c from a, b and c, with ties going to a,
                        // then b. For a 10, b 20, c 12 they are 8, 2 and 6, so b is the predictor.
                        const int pa = std::abs(b - c), pb = std::abs(a - c),
                                  pc = std::abs(a + b - 2 * c);
                        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                        break;
                    }
                    // Filter 0 and the undefined type 5 end here; their bytes are stored
                    // unchanged.
                    default:
                        break;
                    }
                    // The difference is kept modulo 256: 10 less a predictor of 20 is stored as
                    // 246.
                    out.push_back(uint8_t(row[i] - predictor));
                }
                previous = row;
            }
        }
        return out;
    }

    // The 13 bytes of IHDR. The edits below rely on the offsets: width at 0, depth at 8, colour
    // type at 9, then compression, filter and interlace method at 10 to 12.
    Bytes header() const
    {
        Bytes h;
        put32(h, width);
        put32(h, height);
        h.insert(h.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, uint8_t(interlaced ? 1 : 0)});
        return h;
    }
};

// Colours wrap at 256, and the count is not limited here, so that an edit can ask for 257 entries.
Bytes palette(int entries)
{
    Bytes p;
    for (int i = 0; i < entries; ++i)
        p.insert(p.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 31)});
    return p;
}

// The chunks of a well-formed file of `image`: IHDR, PLTE for palette images, the image data in
// one IDAT, IEND.
std::vector<Chunk> chunksOf(const Image& image, const Bytes& rows)
{
    // IHDR must stay first and IEND last: the edits reach them through front() and back().
    std::vector<Chunk> chunks{{"IHDR", image.header()}};
    if (image.colourType == 3)
        chunks.push_back({"PLTE", palette(image.paletteEntries)});
    chunks.push_back({"IDAT", zlibStream(rows)});
    chunks.push_back({"IEND", {}});
    return chunks;
}

// Finds the first chunk of the type. The result is chunks.size() when there is none, so a caller
// must check before indexing; PLTE is missing for all colour types but 3.
size_t indexOf(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type)
            return i;
    return chunks.size();
}

// The edits to a well-formed file, each one row.
using Edit = std::function<void(std::vector<Chunk>&, const Image&, const Bytes& rows)>;

// Without a chunk of that type the new one goes to the end.
void insertBefore(std::vector<Chunk>& chunks, const std::string& type, Chunk chunk)
{
    chunks.insert(chunks.begin() + ptrdiff_t(indexOf(chunks, type)), std::move(chunk));
}

// Built once, on the first call. An edit gets freshly made chunks, so edits do not add up; it also
// gets the unpacked rows, for those that compress the image data anew.
const std::vector<std::pair<const char*, Edit>>& edits()
{
    static const std::vector<std::pair<const char*, Edit>> list = {
        {"as written", [](auto&, auto&, auto&) {}},
        {"tRNS of 2 bytes",
         [](auto& c, auto&, auto&) {
             // The meaning depends on the colour type: a key of 3 for grey, alphas 0 and 3 for the
             // first two palette entries, and the wrong size for RGB.
             insertBefore(c, "IDAT", {"tRNS", {0, 3}});
         }},
        {"tRNS of 6 bytes",
         [](auto& c, auto&, auto&) {
             // Three 16-bit samples, a key for RGB. For palette images it is six alphas, more than
             // the 5 entries they have at most.
             insertBefore(c, "IDAT", {"tRNS", {0, 3, 0, 9, 0, 1}});
         }},
        {"tRNS of 1 byte",
         [](auto& c, auto&, auto&) {
             insertBefore(c, "IDAT", {"tRNS", {7}});
         }},
        {"tRNS of 3 bytes",
         [](auto& c, auto&, auto&) {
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
             // Only 16-bit grey samples can hold this value; at smaller depths the key has bits
             // beyond the sample.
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
             // Directly after IHDR, which puts it ahead of PLTE where there is one.
             c.insert(c.begin() + 1, {"tRNS", {0, 3}});
         }},
        {"no PLTE",
         [](auto& c, auto&, auto&) {
             const size_t i = indexOf(c, "PLTE");
             if (i < c.size())
                 c.erase(c.begin() + ptrdiff_t(i));
         }},
        {"PLTE of 2 entries",
         [](auto& c, auto&, auto&) {
             // Palette images get theirs replaced, which leaves more indices out of range; other
             // colour types gain a PLTE they do not need.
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
             insertBefore(c, "IDAT", {"PLTE", palette(257)});
         }},
        {"PLTE of 4 bytes",
         [](auto& c, auto&, auto&) {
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
             // A second PLTE for palette images; for the other colour types it is the first.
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
             // A copy, since the chunk is overwritten next and the inserts may move the vector's
             // elements. The last piece takes the remainder: 100 bytes split into 33, 33 and 34.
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
             const Bytes all = c[i].data;
             c.erase(c.begin() + ptrdiff_t(i));
             // Inserting at i + k keeps the bytes in order, between the chunks that stood around
             // the old IDAT.
             for (size_t k = 0; k < all.size(); ++k)
                 c.insert(c.begin() + ptrdiff_t(i + k), {"IDAT", {all[k]}});
         }},
        {"stored blocks",
         [](auto& c, auto&, const Bytes& rows) {
             uLongf size = compressBound(uLong(rows.size()));
             Bytes out(size);
             // Level 0 stores the rows without compressing them.
             compress2(out.data(), &size, rows.data(), uLong(rows.size()), 0);
             out.resize(size);
             c[indexOf(c, "IDAT")].data = out;
         }},
        {"a window of 64 KiB claimed",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             // The high four bits, 8, claim a window of 2^(8+8) bytes; deflate allows 7 at most,
             // 32 KiB.
             d[0] = 0x88;
             // The two header bytes must form a multiple of 31, so the low five bits are worked
             // out again and the window stays the sole fault. A second byte of 0x9C keeps 0x80;
             // 0x8880 leaves 7, so 24 is added, giving 0x98.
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
             // The last four bytes are the Adler-32 checksum; the compressed rows before it are
             // complete.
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
             // The rows twice over, in a stream that is valid in itself but unpacks to double the
             // size the header calls for.
             Bytes more = rows;
             more.insert(more.end(), rows.begin(), rows.end());
             c[indexOf(c, "IDAT")].data = zlibStream(more);
         }},
        {"a stream of one byte too few",
         [](auto& c, auto&, const Bytes& rows) {
             c[indexOf(c, "IDAT")].data = zlibStream(Bytes(rows.begin(), rows.end() - 1));
         }},
        {"preset dictionary flag",
         [](auto& c, auto&, auto&) {
             Bytes& d = c[indexOf(c, "IDAT")].data;
             // Sets the dictionary bit and clears the five check bits, which the next line fills
             // in again. The header 78 9C becomes 78 A0, which leaves 4 modulo 31, and adding 27
             // gives 78 BB.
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

class PngReferenceTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheReference_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        // The depths PNG allows for each colour type: 15 pairs, so 30 rows with and without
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
        // Seeded from the row's format, so a difference comes back on the next run: colour type 3,
        // 8-bit, interlaced gives 393 + 56 + 1 = 450.
        std::mt19937 random(uint32_t(colourType * 131 + depth * 7 + interlaced));
        QStringList differences;
        // The small sizes leave interlace passes empty; 33 pixels of 1 bit leave 7 spare bits in
        // the fifth byte.
        for (const auto& [width, height] : {std::pair{13u, 7u}, {1u, 1u}, {3u, 2u}, {33u, 17u}}) {
            // The palette has 2, 4, 5 and 5 entries at depths 1, 2, 4 and 8.
            Image image{width,      height,     depth,
                        colourType, interlaced, colourType == 3 ? std::min(1 << depth, 5) : 0};
            // One file with every filter in use, one with Paeth alone (rows undone in pairs), one
            // with the filter types past the five.
            for (const auto& filters : {std::vector<uint8_t>{0, 1, 2, 3, 4},
                                        std::vector<uint8_t>{4}, std::vector<uint8_t>{4, 5}}) {
                // Made once per filter set, so that all the edits work on the same image.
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
                    // Both refusing counts as agreement, whatever the reasons; pixels are compared
                    // when both decode.
                    if (ours.has_value() != theirs.has_value())
                        differences << what
                                           + (ours ? ": decoded, the reference refuses"
                                                   : ": refused, the reference decodes");
                    else if (ours && ours->pixels != theirs->pixels)
                        differences << what + ": other pixels";
                }
            }
        }
        // Checked after all the files, so one failure lists every difference of the format.
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }
};

QTEST_GUILESS_MAIN(PngReferenceTest)
#include "PngReferenceTest.moc"
