// The libspng decoder and encoder: every colour type and bit depth decodes to the right pixels and
// to the same pixels as Qt's PNG reader; damaged files behave as they do under Qt's reader; the
// size bounds hold.

#include "core/PngCodec.h"
#include "core/MemoryByteSource.h"
#include "tests/support/fixtures/AttackFixtures.h"

#include <QImage>
#include <QTest>

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

using glyph::ArgbPixels;

Q_DECLARE_METATYPE(std::vector<uint8_t>)

class PngCodecTest : public QObject {
    Q_OBJECT
private slots:
    void everyFormat_data();
    void everyFormat();
    void encoderRoundTrip();
    void damaged_data();
    void damaged();
    void onlyTheChunksTheImageNeeds_data();
    void onlyTheChunksTheImageNeeds();
    void decodeChargedBeforeItStarts();
    void bounds();
};

namespace {

// Qt's reading of the same bytes, or an empty ArgbPixels when Qt refuses them.
ArgbPixels qtDecode(const std::vector<uint8_t>& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes.data(), int(bytes.size()), "PNG") || image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    ArgbPixels p{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            p.pixels.push_back(image.pixel(x, y));
    return p;
}

// The first pixel of `a` whose channels differ from `b`'s by more than `tolerance`; pixels that
// are fully transparent in both count as equal (Qt's reader gives some of them colour 0).
QString firstDifference(const ArgbPixels& a, const ArgbPixels& b, int tolerance = 0,
                        bool anyClear = false)
{
    if (a.width != b.width || a.height != b.height)
        return QString("size %1x%2 against %3x%4")
            .arg(a.width)
            .arg(a.height)
            .arg(b.width)
            .arg(b.height);
    const auto differ = [&](uint32_t p, uint32_t q) {
        if (anyClear && p >> 24 == 0 && q >> 24 == 0)
            return false;
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance)
                return true;
        return false;
    };
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (differ(a.pixels[i], b.pixels[i]))
            return QString("pixel %1: %2 against %3")
                .arg(i)
                .arg(a.pixels[i], 8, 16, QChar('0'))
                .arg(b.pixels[i], 8, 16, QChar('0'));
    return {};
}

struct SpngDeleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// A PNG of `colourType` and `depth` with samples drawn from a fixed seed, written by libspng from
// packed rows, with the pixels a correct reader must produce.
struct Sample {
    std::vector<uint8_t> png;
    ArgbPixels expected;
};

Sample buildSample(int colourType, int depth, bool withTrns, bool interlaced)
{
    const int width = 13, height = 7; // odd sizes: partial bytes at row ends, every Adam7 pass
    const int channels = colourType == 0 || colourType == 3 ? 1
                         : colourType == 4                  ? 2
                         : colourType == 2                  ? 3
                                                            : 4;
    const uint32_t maxSample = (1u << depth) - 1;
    std::mt19937 random(uint32_t(colourType * 100 + depth));
    const uint32_t paletteSize = colourType == 3 ? std::min(maxSample + 1, 200u) : 0;

    spng_plte palette{};
    spng_trns trns{};
    std::vector<uint32_t> paletteArgb;
    for (uint32_t i = 0; i < paletteSize; ++i) {
        const uint32_t rgb = random() & 0xFFFFFF;
        palette.entries[i] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0};
        const uint8_t alpha = withTrns && i < paletteSize / 2 ? uint8_t(i * 37) : 255;
        if (withTrns && i < paletteSize / 2)
            trns.type3_alpha[i] = alpha;
        paletteArgb.push_back(uint32_t(alpha) << 24 | rgb);
    }
    palette.n_entries = paletteSize;
    if (withTrns && colourType == 3)
        trns.n_type3_entries = paletteSize / 2;

    // The transparent colour is the first pixel's, so that at least one pixel matches it.
    std::vector<std::vector<uint32_t>> samples(size_t(width * height),
                                               std::vector<uint32_t>(size_t(channels)));
    for (auto& pixel : samples)
        for (auto& s : pixel)
            s = colourType == 3 ? random() % paletteSize : random() & maxSample;
    if (withTrns) {
        trns.gray = uint16_t(samples[0][0]);
        if (colourType == 2) {
            trns.red = uint16_t(samples[0][0]);
            trns.green = uint16_t(samples[0][1]);
            trns.blue = uint16_t(samples[0][2]);
        }
        samples[5] = samples[0];
    }

    const auto to8 = [&](uint32_t s) {
        return depth == 16 ? (s + 128 - (s >> 8)) >> 8 : s * 255 / maxSample;
    };
    Sample out;
    out.expected = {width, height, {}};
    for (const auto& s : samples) {
        uint32_t argb = 0;
        switch (colourType) {
        case 0:
            argb = 0xFF000000 | to8(s[0]) * 0x010101;
            break;
        case 2:
            argb = 0xFF000000 | to8(s[0]) << 16 | to8(s[1]) << 8 | to8(s[2]);
            break;
        case 3:
            argb = paletteArgb[s[0]];
            break;
        case 4:
            argb = to8(s[1]) << 24 | to8(s[0]) * 0x010101;
            break;
        case 6:
            argb = to8(s[3]) << 24 | to8(s[0]) << 16 | to8(s[1]) << 8 | to8(s[2]);
            break;
        }
        if (withTrns && colourType != 3 && s == samples[0])
            argb &= 0x00FFFFFF;
        out.expected.pixels.push_back(argb);
    }

    // Packed rows as the file stores them (16-bit samples in host order, as libspng takes them).
    const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(depth) + 7) / 8;
    std::vector<uint8_t> raw(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint32_t s = samples[size_t(y * width + x)][size_t(c)];
                const size_t index = size_t(x * channels + c);
                uint8_t* row = raw.data() + size_t(y) * rowBytes;
                if (depth == 16) {
                    const uint16_t v = uint16_t(s);
                    std::memcpy(row + index * 2, &v, 2);
                } else if (depth == 8) {
                    row[index] = uint8_t(s);
                } else {
                    const size_t bit = index * size_t(depth);
                    row[bit / 8] |= uint8_t(s << (8 - depth - bit % 8));
                }
            }

    std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ihdr ihdr{uint32_t(width),
                   uint32_t(height),
                   uint8_t(depth),
                   uint8_t(colourType),
                   0,
                   0,
                   uint8_t(interlaced ? 1 : 0)};
    if (spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) || spng_set_ihdr(ctx.get(), &ihdr)
        || (colourType == 3 && spng_set_plte(ctx.get(), &palette))
        || (withTrns && spng_set_trns(ctx.get(), &trns)))
        qFatal("libspng refused the header");
    if (int e = spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE))
        qFatal("libspng could not encode: %s", spng_strerror(e));
    size_t length = 0;
    int error = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
        static_cast<uint8_t*>(spng_get_png_buffer(ctx.get(), &length, &error)), &std::free);
    if (!buffer || error)
        qFatal("no PNG buffer");
    out.png.assign(buffer.get(), buffer.get() + length);
    return out;
}

uint32_t crc(const uint8_t* data, size_t length)
{
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A chunk with its length and CRC (the CRC off by one when `badCrc`).
std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& data, bool badCrc = false)
{
    std::vector<uint8_t> out;
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc(out.data() + 4, data.size() + 4) + (badCrc ? 1 : 0));
    return out;
}

// Where the chunk of `type` starts in `png`.
size_t chunkAt(const std::vector<uint8_t>& png, const char* type)
{
    for (size_t at = 8; at + 8 <= png.size();) {
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return at;
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16
                                | uint32_t(png[at + 2]) << 8 | png[at + 3];
        at += 12 + length;
    }
    qFatal("no %s chunk", type);
}

ArgbPixels gradient(int width, int height)
{
    ArgbPixels p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(uint32_t((x * 255 / std::max(width - 1, 1)) << 24
                                        | (y * 7 & 0xFF) << 16 | ((x + y) * 5 & 0xFF) << 8
                                        | ((x * y) & 0xFF)));
    return p;
}

} // namespace

void PngCodecTest::everyFormat_data()
{
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("withTrns");
    QTest::addColumn<bool>("interlaced");
    const auto row = [](const char* name, int type, int depth, bool trns = false,
                        bool adam7 = false) {
        QTest::newRow(name) << type << depth << trns << adam7;
    };
    row("grey 1", 0, 1);
    row("grey 2", 0, 2);
    row("grey 4", 0, 4);
    row("grey 8", 0, 8);
    row("grey 16", 0, 16);
    row("grey 4 with tRNS", 0, 4, true);
    row("grey 16 with tRNS", 0, 16, true);
    row("grey+alpha 8", 4, 8);
    row("grey+alpha 16", 4, 16);
    row("RGB 8", 2, 8);
    row("RGB 16", 2, 16);
    row("RGB 8 with tRNS", 2, 8, true);
    row("RGBA 8", 6, 8);
    row("RGBA 16", 6, 16);
    row("palette 1", 3, 1);
    row("palette 2", 3, 2);
    row("palette 4 with tRNS", 3, 4, true);
    row("palette 8 with tRNS", 3, 8, true);
    row("RGBA 8 interlaced", 6, 8, false, true);
    row("palette 2 interlaced", 3, 2, false, true);
    row("grey 16 interlaced", 0, 16, false, true);
    row("RGBA 16 interlaced", 6, 16, false, true);
    row("grey+alpha 16 interlaced", 4, 16, false, true);
    row("RGB 8 with tRNS interlaced", 2, 8, true, true);
}

void PngCodecTest::everyFormat()
{
    QFETCH(int, colourType);
    QFETCH(int, depth);
    QFETCH(bool, withTrns);
    QFETCH(bool, interlaced);
    const Sample sample = buildSample(colourType, depth, withTrns, interlaced);
    const auto decoded = glyph::decodePngPixels(sample.png);
    QVERIFY(decoded);
    QCOMPARE(firstDifference(*decoded, sample.expected), QString());
    // Qt's reader: the same visible pixels. 16-bit images within one level: Qt's conversion of
    // some of them to 8 bits (translucent grey+alpha, RGB) misses the nearest value by one for a
    // few samples, where the check above holds us to exact rounding (x / 257).
    QCOMPARE(firstDifference(*decoded, qtDecode(sample.png), depth == 16 ? 1 : 0, true), QString());
}

void PngCodecTest::encoderRoundTrip()
{
    for (const auto& [w, h] : {std::pair{1, 1}, {32, 32}, {257, 3}}) {
        ArgbPixels image = gradient(w, h);
        const auto png = glyph::encodePngPixels(image);
        QVERIFY(png);
        const auto decoded = glyph::decodePngPixels(*png);
        QVERIFY(decoded);
        QCOMPARE(firstDifference(*decoded, image), QString());
        QCOMPARE(firstDifference(qtDecode(*png), image), QString()); // another reader agrees
    }
    QVERIFY(!glyph::encodePngPixels(ArgbPixels{}));
    QVERIFY(!glyph::encodePngPixels(ArgbPixels{2, 2, {1, 2, 3}})); // fewer pixels than claimed
}

void PngCodecTest::damaged_data()
{
    // clang-format off
    QTest::addColumn<std::vector<uint8_t>>("png");
    QTest::addColumn<bool>("decodes");
    const std::vector<uint8_t> good = *glyph::encodePngPixels(gradient(20, 20));
    const size_t idat = chunkAt(good, "IDAT"), iend = chunkAt(good, "IEND");

    const auto insertBefore = [&](size_t at, const std::vector<uint8_t>& piece) {
        auto png = good;
        png.insert(png.begin() + ptrdiff_t(at), piece.begin(), piece.end());
        return png;
    };
    QTest::newRow("intact") << good << true;
    QTest::newRow("no IEND") << std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(iend))
                             << false;
    QTest::newRow("bad CRC in tEXt before the data")
        << insertBefore(idat, chunk("tEXt", {'a', 0, 'b'}, true)) << true;
    QTest::newRow("bad CRC in tEXt after the data")
        << insertBefore(iend, chunk("tEXt", {'a', 0, 'b'}, true)) << true;
    auto badIdat = good;
    badIdat[iend - 1] ^= 1; // the IDAT's CRC
    QTest::newRow("bad CRC in IDAT") << badIdat << false;
    QTest::newRow("data cut short")
        << std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(idat + 20)) << false;
    auto garbage = good;
    std::fill(garbage.begin() + 33, garbage.end(), 0x5A);
    QTest::newRow("garbage after the header") << garbage << false;
    QTest::newRow("unknown critical chunk") << insertBefore(idat, chunk("ABCD", {1, 2})) << false;
    // The image data split in two IDAT chunks, with a text chunk between them.
    const size_t dataLength = iend - idat - 12;
    const std::vector<uint8_t> data(good.begin() + ptrdiff_t(idat + 8),
                                    good.begin() + ptrdiff_t(idat + 8 + dataLength));
    auto split = std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(idat));
    for (const auto& piece :
         {chunk("IDAT", std::vector<uint8_t>(data.begin(), data.begin() + 10)),
          chunk("tEXt", {'a', 0, 'b'}), chunk("IDAT", std::vector<uint8_t>(data.begin() + 10, data.end()))})
        split.insert(split.end(), piece.begin(), piece.end());
    split.insert(split.end(), good.begin() + ptrdiff_t(iend), good.end());
    QTest::newRow("image data interrupted by a text chunk") << split << false;
    QTest::newRow("no signature") << std::vector<uint8_t>(good.begin() + 8, good.end()) << false;
    // clang-format on
}

void PngCodecTest::damaged()
{
    QFETCH(std::vector<uint8_t>, png);
    QFETCH(bool, decodes);
    const auto decoded = glyph::decodePngPixels(png);
    const ArgbPixels qt = qtDecode(png);
    QCOMPARE(bool(decoded), decodes);
    QCOMPARE(qt.width > 0, decodes); // what Qt's reader did with the same bytes
    if (decoded)
        QCOMPARE(firstDifference(*decoded, qt), QString());
}

void PngCodecTest::onlyTheChunksTheImageNeeds_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::newRow("colour profile") << "iCCP";
    QTest::newRow("compressed text") << "zTXt";
    QTest::newRow("international text") << "iTXt";
}

void PngCodecTest::onlyTheChunksTheImageNeeds()
{
    // A 16 x 16 image whose ancillary chunk inflates to 16 MiB: the decoder is never handed that
    // chunk, so that only the image's own data is inflated and the chunk's bytes are not even
    // read.
    QFETCH(QString, chunk);
    const auto png =
        fixture::attack::zeroPng(fixture::attack::ZeroPng{.width = 16,
                                                          .height = 16,
                                                          .ancillary = chunk.toStdString(),
                                                          .ancillaryInflated = 16u << 20});
    const size_t at = chunkAt(png, chunk.toLatin1().constData());
    const uint64_t chunkBytes = uint64_t(png[at]) << 24 | uint64_t(png[at + 1]) << 16
                                | uint64_t(png[at + 2]) << 8 | png[at + 3];
    QVERIFY(chunkBytes > 10000);

    glyph::WorkMeter meter(glyph::kWorkCeiling);
    glyph::MemoryByteSource source(png);
    source.setMeter(&meter);
    const auto decoded = glyph::readPng(source, glyph::ByteRange{0, png.size()});
    QVERIFY(decoded);
    QCOMPARE(decoded->pixels, std::vector<uint32_t>(16 * 16, 0));
    QCOMPARE(meter.figures()[glyph::Work::ByteInflated], uint64_t(16 * (1 + 16 * 4)));
    QVERIFY(meter.figures()[glyph::Work::ByteRead] < 2 * (png.size() - chunkBytes));
    // Qt's reader sees the same picture.
    QCOMPARE(firstDifference(*decoded, qtDecode(png), 0, true), QString());
}

void PngCodecTest::decodeChargedBeforeItStarts()
{
    // A 1024 x 1024 16-bit interlaced image: its decode is charged whole (every byte inflated,
    // every pixel at the weight of 16-bit interlaced samples) before it starts, and refused
    // whole, with nothing inflated, by a meter that cannot pay.
    const auto png = fixture::attack::zeroPng(fixture::attack::ZeroPng{
        .width = 1024, .height = 1024, .bitDepth = 16, .interlaced = true});
    glyph::MemoryByteSource source(png);
    glyph::WorkMeter rich(glyph::kWorkCeiling);
    source.setMeter(&rich);
    QVERIFY(glyph::readPng(source, glyph::ByteRange{0, png.size()}));
    const glyph::WorkFigures paid = rich.figures();
    QCOMPARE(paid[glyph::Work::PixelDecoded], 1024ull * 1024);
    QVERIFY(paid[glyph::Work::ByteInflated] > 1024ull * 1024 * 8); // the passes' filter bytes too
    QVERIFY(paid.used > paid[glyph::Work::PixelDecoded] * 4
                            * glyph::kWorkCost[size_t(glyph::Work::PixelDecoded)]);

    glyph::WorkMeter poor(paid.used / 2);
    source.setMeter(&poor);
    QVERIFY(!glyph::readPng(source, glyph::ByteRange{0, png.size()}));
    QCOMPARE(poor.figures()[glyph::Work::ByteInflated], 0ull);
    QCOMPARE(poor.figures()[glyph::Work::PixelDecoded], 0ull);
    QVERIFY(poor.figures().refused > 0);
}

void PngCodecTest::bounds()
{
    // A header claiming 2^13 x 2^13 + 1 rows is refused before any data is inflated.
    const auto header = [](uint32_t width, uint32_t height) {
        std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> ihdr;
        put32(ihdr, width);
        put32(ihdr, height);
        ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
        const auto c = chunk("IHDR", ihdr);
        png.insert(png.end(), c.begin(), c.end());
        // One zlib stream of zero-filled rows, far too short for the claim.
        const auto d = chunk("IDAT", {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1});
        png.insert(png.end(), d.begin(), d.end());
        const auto e = chunk("IEND", {});
        png.insert(png.end(), e.begin(), e.end());
        return png;
    };
    static_assert(glyph::kMaxPngPixels == uint64_t(8192) * 8192);
    QVERIFY(!glyph::decodePngPixels(header(8192, 8193)));
    QVERIFY(!glyph::decodePngPixels(header(100000, 100000)));
    QVERIFY(!glyph::decodePngPixels(header(0, 1)));

    // The most compressible image there is still decodes: the check of the file's size against
    // what its header claims allows deflate's full ratio.
    const ArgbPixels clear{2048, 2048, std::vector<uint32_t>(2048 * 2048, 0)};
    const auto clearPng = glyph::encodePngPixels(clear);
    QVERIFY(clearPng);
    qInfo("2048 x 2048 transparent: %zu bytes of PNG", clearPng->size());
    const auto clearDecoded = glyph::decodePngPixels(*clearPng);
    QVERIFY(clearDecoded && clearDecoded->pixels == clear.pixels);

    // Compressed size: up to the limit is read, one byte over is refused.
    std::vector<uint8_t> big = *glyph::encodePngPixels(gradient(4, 4));
    QVERIFY(glyph::decodePngPixels(big));
    big.resize(glyph::kMaxPngBytes, 0); // bytes after IEND are ignored
    QVERIFY(glyph::decodePngPixels(big));
    big.push_back(0);
    QVERIFY(!glyph::decodePngPixels(big));
}

QTEST_GUILESS_MAIN(PngCodecTest)
#include "PngCodecTest.moc"
