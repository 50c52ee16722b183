// The pixels an icon image decodes to: every DIB depth, PNG, transparency from the AND mask or
// from alpha, and the fitting of other sizes and shapes into the wanted square.

#include "tests/support/icons/IconTestSupport.h"

#include <QTest>

using namespace icontest;

// Encodes images whose pixels are known, wraps each in a one-image icon file, renders it and
// compares the result. For decoding, pattern supplies the source, the row's Expect value tells
// expected how transparency should come out, and close allows for colour lost at low depths.
// topDown and bitFields565 supply DIB bytes of their own, which go into the image's raw field
// while its pixels field stays as the reference. The fitting tests look at where the scaled image
// lands and at the colour of soft edges.
class IconPixelsTest : public QObject {
    Q_OBJECT
private slots:
    void decodedPixels_data();
    void decodedPixels();
    void fitting_data();
    void fitting();
    void smoothingKeepsColourOfSoftEdges();
};

namespace {

constexpr uint32_t kClear = 0x00000000;

// A 16 x 16 pattern that tells rows and columns apart: quadrants of up to four colours, a clear
// 4 x 4 block at the top left and, where alpha can be stored, soft pixels.
fixture::Pixels pattern(int colours, bool softPixels)
{
    const uint32_t palette[] = {0xFFFF0000, 0xFF00C000, 0xFF0000FF, 0xFFFFFF80};
    fixture::Pixels p = fixture::Pixels::filled(16, 16, 0);
    // The quadrant number is (y / 8) * 2 + x / 8, so pixel (10, 12) is in quadrant 3: the fourth
    // colour of four, or 3 % 2 = 1, the second of two. With two colours the upper and lower halves
    // are alike, and the clear block is what reveals reversed rows.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p.set(x, y, palette[((y / 8) * 2 + x / 8) % colours]);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            p.set(x, y, kClear);
    if (softPixels) {
        p.set(10, 2, 0xC8102030); // kept: alpha >= 128
        p.set(11, 2, 0x40FFFFFF); // a DIB drops it (transparent), a PNG keeps it
    }
    return p;
}

// A DIB stored top-down (negative height): rows and mask rows in reverse order.
std::vector<uint8_t> topDown(const fixture::Image& image)
{
    // The encoder stores the bottom row first, so reversing the colour rows and the mask rows
    // separately turns the DIB over. The image needs an AND mask: without one, the second reversal
    // would run past the end of dib.
    std::vector<uint8_t> dib = fixture::encodeImage(image);
    const int h = image.pixels.height;
    // DIB rows are padded to 4 bytes: 16 pixels at 24 bpp are 384 bits or 48 bytes, and a mask row
    // of 16 bits takes 4 bytes.
    const size_t stride = (size_t(image.pixels.width) * size_t(image.bpp) + 31) / 32 * 4;
    const size_t maskStride = (size_t(image.pixels.width) + 31) / 32 * 4;
    // The rows start after the 40-byte header and, up to 8 bpp, a palette of 4 bytes per colour: 4
    // << 8 = 1024 bytes at 8 bpp.
    const size_t colours = 40 + (image.bpp <= 8 ? (size_t(4) << image.bpp) : 0);
    auto reverseRows = [&](size_t start, size_t rowBytes) {
        for (int r = 0; r < h / 2; ++r)
            std::swap_ranges(dib.begin() + long(start + r * rowBytes),
                             dib.begin() + long(start + (r + 1) * rowBytes),
                             dib.begin() + long(start + (h - 1 - r) * rowBytes));
    };
    reverseRows(colours, stride);
    reverseRows(colours + stride * h, maskStride);
    // The height field at offset 8 counts colour and mask rows together, so 16 pixel rows become
    // -32.
    const int32_t height = -2 * h;
    std::memcpy(dib.data() + 8, &height, 4);
    return dib;
}

// A 16-bit DIB with 5-6-5 bit fields, each pixel given as its 16-bit value.
std::vector<uint8_t> bitFields565(const fixture::Pixels& p)
{
    std::vector<uint8_t> dib(52, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, uint32_t(p.width));
    put32(8, uint32_t(p.height * 2));
    dib[12] = 1;
    dib[14] = 16;
    put32(16, 3); // BI_BITFIELDS
    put32(40, 0xF800);
    put32(44, 0x07E0);
    put32(48, 0x001F);
    const size_t stride = (size_t(p.width) * 16 + 31) / 32 * 4;
    // The height above is positive, so the bottom row is written first.
    for (int row = p.height - 1; row >= 0; --row) {
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.at(x, row);
            // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFFFFFF80 gives 31, 63 and
            // 16, packed as 0xFFF0.
            const uint16_t v =
                uint16_t((c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F));
            std::memcpy(line.data() + 2 * x, &v, 2);
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    const size_t maskStride = (size_t(p.width) + 31) / 32 * 4;
    for (int row = p.height - 1; row >= 0; --row) {
        std::vector<uint8_t> line(maskStride, 0);
        // A set mask bit means transparent and the leftmost pixel is the highest bit, so clear
        // pixels 0 to 3 make the first byte 0xF0.
        for (int x = 0; x < p.width; ++x)
            if ((p.at(x, row) >> 24) < 128)
                line[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        dib.insert(dib.end(), line.begin(), line.end());
    }
    return dib;
}

enum class Expect { MaskedOpaque, AlphaKeptMasked, AlphaKept };

// For the soft pixel 0xC8102030, MaskedOpaque gives 0xFF102030 and the other two leave it alone;
// 0x40FFFFFF survives under AlphaKept and is cleared otherwise.
uint32_t expected(uint32_t source, Expect how)
{
    switch (how) {
    case Expect::MaskedOpaque: // AND mask only: alpha < 128 clear, all else opaque
        return (source >> 24) < 128 ? kClear : (source | 0xFF000000);
    case Expect::AlphaKeptMasked: // alpha from a DIB, which stores alpha < 128 as clear
        return (source >> 24) < 128 ? kClear : source;
    case Expect::AlphaKept: // PNG: exactly as stored
        return source;
    }
    return 0;
}

bool close(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(fixture::Image)
Q_DECLARE_METATYPE(Expect)

void IconPixelsTest::decodedPixels_data()
{
    QTest::addColumn<fixture::Image>("image");
    QTest::addColumn<Expect>("how");
    QTest::addColumn<int>("tolerance"); // per channel, for depths that quantise colour

    auto dib = [](int bpp, int colours, bool soft = false) {
        fixture::Image i;
        i.pixels = pattern(colours, soft);
        i.bpp = bpp;
        return i;
    };
    QTest::newRow("1 bpp") << dib(1, 2) << Expect::MaskedOpaque << 0;
    QTest::newRow("4 bpp") << dib(4, 4) << Expect::MaskedOpaque << 0;
    QTest::newRow("8 bpp") << dib(8, 4) << Expect::MaskedOpaque << 0;
    // Five bits per channel make steps of 8: 0xFF is stored as 31, which is 248 if merely shifted
    // back, so a difference of up to 7 is rounding loss.
    QTest::newRow("16 bpp 5-5-5") << dib(16, 4) << Expect::MaskedOpaque << 8;
    QTest::newRow("24 bpp") << dib(24, 4) << Expect::MaskedOpaque << 0;
    QTest::newRow("32 bpp with alpha") << dib(32, 4, true) << Expect::AlphaKeptMasked << 0;
    fixture::Image noMask = dib(32, 4, true);
    noMask.andMask = false;
    QTest::newRow("32 bpp with alpha, no AND mask") << noMask << Expect::AlphaKeptMasked << 0;
    fixture::Image zeroAlpha = dib(32, 4, true);
    // With the stored alpha bytes at zero the mask alone decides, so the soft pixel 0xC8102030 is
    // expected opaque.
    zeroAlpha.alphaInColour = false;
    QTest::newRow("32 bpp alpha all zero: AND mask") << zeroAlpha << Expect::MaskedOpaque << 0;
    fixture::Image slack = dib(8, 4);
    slack.trailingBytes = 300;
    QTest::newRow("8 bpp with bytes after it") << slack << Expect::MaskedOpaque << 0;
    fixture::Image top = dib(24, 4);
    top.raw = topDown(top);
    QTest::newRow("24 bpp top-down") << top << Expect::MaskedOpaque << 0;
    fixture::Image fields = dib(16, 4);
    fields.raw = bitFields565(fields.pixels);
    QTest::newRow("16 bpp 5-6-5 bit fields") << fields << Expect::MaskedOpaque << 8;
    fixture::Image pngImage = dib(32, 4, true);
    pngImage.png = true;
    QTest::newRow("PNG with alpha") << pngImage << Expect::AlphaKept << 0;
}

void IconPixelsTest::decodedPixels()
{
    QFETCH(fixture::Image, image);
    QFETCH(Expect, how);
    QFETCH(int, tolerance);
    const auto file = openBytes(fixture::buildIco({image}).bytes);
    auto group = file->images(0);
    // Rendering at the image's own size keeps scaling out of the comparison.
    const QImage shown = glyph::sharedQImage(group.render(16).image);
    QCOMPARE(shown.format(), QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t want = expected(image.pixels.at(x, y), how);
            const uint32_t got = shown.pixel(x, y);
            if (!close(got, want, tolerance))
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2): got %3, want %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got, 8, 16, QChar('0'))
                                     .arg(want, 8, 16, QChar('0'))));
        }
}

void IconPixelsTest::fitting_data()
{
    QTest::addColumn<fixture::Image>("image");
    QTest::addColumn<int>("size");
    QTest::addColumn<QRect>("covered"); // the opaque area after fitting; the rest is clear

    QTest::newRow("48 down to 32") << image(48, 48, 24) << 32 << QRect(0, 0, 32, 32);
    QTest::newRow("16 up to 32") << image(16, 16, 8) << 32 << QRect(0, 0, 32, 32);
    QTest::newRow("wide, centred vertically") << image(32, 16, 24) << 32 << QRect(0, 8, 32, 16);
    // The longer side sets the scale: 16 / 128 makes 64 x 128 into 8 x 16, with (16 - 8) / 2 = 4
    // clear columns on either side.
    QTest::newRow("tall PNG, scaled and centred") << png(64, 128) << 16 << QRect(4, 0, 8, 16);
}

void IconPixelsTest::fitting()
{
    QFETCH(fixture::Image, image);
    QFETCH(int, size);
    QFETCH(QRect, covered);
    // The check relies on the image being one colour throughout.
    const uint32_t colour = image.pixels.at(0, 0);
    const auto file = openBytes(fixture::buildIco({image}).bytes);
    const QImage shown = glyph::sharedQImage(file->images(0).render(size).image);
    QCOMPARE(shown.size(), QSize(size, size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t want = covered.contains(x, y) ? colour : kClear;
            if (!close(shown.pixel(x, y), want, 1))
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown.pixel(x, y), 8, 16)));
        }
}

void IconPixelsTest::smoothingKeepsColourOfSoftEdges()
{
    // A checkerboard of red and clear pixels halves to half-transparent red: scaling straight
    // ARGB would mix in the clear pixels' black.
    fixture::Image checker = image(32, 32, 32, kClear);
    // Each 2 x 2 block then has two red and two clear pixels, which average to alpha 127.5.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x + y) % 2)
                checker.pixels.set(x, y, 0xFFFF0000);
    const auto file = openBytes(fixture::buildIco({checker}).bytes);
    const QImage shown = glyph::sharedQImage(file->images(0).render(16).image);
    for (const QPoint p : {QPoint(3, 3), QPoint(8, 12)}) {
        const QRgb c = shown.pixel(p);
        QVERIFY2(qAbs(qAlpha(c) - 128) <= 8, qPrintable(QString::number(c, 16)));
        // Averaging the channels without weighting them by alpha would leave red near 127 and fail
        // here.
        QVERIFY2(qRed(c) >= 250 && qGreen(c) <= 4 && qBlue(c) <= 4,
                 qPrintable(QString::number(c, 16)));
    }
}

QTEST_GUILESS_MAIN(IconPixelsTest)
#include "IconPixelsTest.moc"
