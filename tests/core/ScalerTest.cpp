// The area-averaging scaler and the fit into a square: close to Qt's smooth scaling on smooth
// images, exact where area averaging is exact, and the fit's rounding and centring.

#include "core/Scaler.h"
#include "core/Premultiply.h"

#include <QImage>
#include <QRect>
#include <QTest>

#include <cstdlib>
#include <random>

using glyph::ArgbPixels;

class ScalerTest : public QObject {
    Q_OBJECT
private slots:
    void closeToQt_data();
    void closeToQt();
    void exactBlocks();
    void shrinkIsTheAreaAverage_data();
    void shrinkIsTheAreaAverage();
    void fitRounding_data();
    void fitRounding();
    void alphaConversionsMatchQt();
    void fitToSquareKeepsStraightAlpha();
};

namespace {

// A smooth premultiplied test picture: gradients in every channel, alpha falling off to one side.
ArgbPixels smoothPicture(int width, int height)
{
    ArgbPixels p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const uint32_t a = uint32_t(255 * (0.3 + 0.7 * (1 - u * v)));
            const auto c = [&](double f) { return uint32_t(a * f); };
            p.pixels.push_back(a << 24 | c(u) << 16 | c(v) << 8 | c(0.5 + 0.5 * u * (1 - v)));
        }
    return p;
}

// Premultiplied noise: every pixel unrelated to its neighbours, the hardest case for a scaler.
ArgbPixels noisePicture(int width, int height)
{
    std::mt19937 random(uint32_t(width * 1000 + height));
    ArgbPixels p{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        const uint32_t a = random() & 0xFF;
        const auto c = [&] { return (random() & 0xFF) * a / 255; };
        p.pixels.push_back(a << 24 | c() << 16 | c() << 8 | c());
    }
    return p;
}

QImage toImage(const ArgbPixels& p, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(p.width, p.height, format);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = p.at(x, y);
    return image;
}

int maxChannelDifference(const QImage& a, const ArgbPixels& b)
{
    int worst = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint32_t p = reinterpret_cast<const uint32_t*>(a.constScanLine(y))[x],
                           q = b.at(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst =
                    std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return worst;
}

// Straight pixels in patches of three kinds: opaque, fully transparent with colour left in them,
// and partly transparent, each a few pixels wide, so that runs of one kind and mixed runs occur.
ArgbPixels patchedPicture(int width, int height)
{
    std::mt19937 random(uint32_t(width * 7 + height));
    ArgbPixels p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = random() & 0xFFFFFF;
            switch ((x / 5 + y / 3) % 3) {
            case 0:
                p.pixels.push_back(0xFF000000u | colour);
                break;
            case 1:
                p.pixels.push_back(colour);
                break;
            default:
                p.pixels.push_back(uint32_t(random() & 0xFF) << 24 | colour);
            }
        }
    return p;
}

// The area average by its definition, for a shrink on both axes: every source pixel weighs the
// area it shares with the target pixel, in units of 1 / (from x to) of each axis.
ArgbPixels areaAverage(const ArgbPixels& premultiplied, int width, int height)
{
    const auto overlap = [](int64_t s, int64_t t, int64_t from, int64_t to) {
        return std::max<int64_t>(0, std::min((s + 1) * to, (t + 1) * from)
                                        - std::max(s * to, t * from));
    };
    const int64_t total = int64_t(premultiplied.width) * premultiplied.height;
    ArgbPixels out{width, height, {}};
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx) {
            int64_t sums[4] = {};
            for (int sy = 0; sy < premultiplied.height; ++sy) {
                const int64_t wy = overlap(sy, ty, premultiplied.height, height);
                for (int sx = 0; wy && sx < premultiplied.width; ++sx) {
                    const int64_t w = wy * overlap(sx, tx, premultiplied.width, width);
                    for (int c = 0; c < 4; ++c)
                        sums[c] += w * ((premultiplied.at(sx, sy) >> (8 * c)) & 0xFF);
                }
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= uint32_t((sums[c] + total / 2) / total) << (8 * c);
            out.pixels.push_back(pixel);
        }
    return out;
}

} // namespace

void ScalerTest::closeToQt_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<int>("tolerance");
    // Qt's smooth reduction averages areas too (in fixed point): one level at most, on smooth
    // pictures and on noise alike. Enlargement: both interpolate between pixel centres.
    QTest::newRow("64 -> 32") << QSize(64, 64) << QSize(32, 32) << false << 1;
    QTest::newRow("256 -> 32") << QSize(256, 256) << QSize(32, 32) << false << 1;
    QTest::newRow("256 -> 16") << QSize(256, 256) << QSize(16, 16) << false << 1;
    QTest::newRow("48 -> 16") << QSize(48, 48) << QSize(16, 16) << false << 1;
    QTest::newRow("48 -> 32") << QSize(48, 48) << QSize(32, 32) << false << 1;
    QTest::newRow("194x313 -> 20x32") << QSize(194, 313) << QSize(20, 32) << false << 1;
    QTest::newRow("24 -> 16") << QSize(24, 24) << QSize(16, 16) << false << 1;
    QTest::newRow("16 -> 32") << QSize(16, 16) << QSize(32, 32) << false << 2;
    QTest::newRow("noise 64 -> 32") << QSize(64, 64) << QSize(32, 32) << true << 1;
    QTest::newRow("noise 48 -> 32") << QSize(48, 48) << QSize(32, 32) << true << 1;
    QTest::newRow("noise 37x50 -> 13x16") << QSize(37, 50) << QSize(13, 16) << true << 1;
    QTest::newRow("20 -> 32") << QSize(20, 20) << QSize(32, 32) << false << 2;
}

void ScalerTest::closeToQt()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(bool, noise);
    QFETCH(int, tolerance);
    const ArgbPixels source = noise ? noisePicture(from.width(), from.height())
                                    : smoothPicture(from.width(), from.height());
    const ArgbPixels ours = glyph::scalePremultiplied(source, to.width(), to.height());
    const QImage qt = toImage(source)
                          .scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(QSize(ours.width, ours.height), qt.size());
    const int difference = maxChannelDifference(qt, ours);
    qInfo("%s: largest channel difference from Qt's smooth scaling %d", QTest::currentDataTag(),
          difference);
    QVERIFY(difference <= tolerance);
}

void ScalerTest::exactBlocks()
{
    // 64 -> 32 of hard-edged 2 x 2 blocks whose four pixels differ: each result is the block's
    // exact average (sums chosen divisible by 4), with no colour leaking from the next block.
    ArgbPixels source{64, 64, std::vector<uint32_t>(64 * 64)};
    ArgbPixels expected{32, 32, {}};
    for (int by = 0; by < 32; ++by)
        for (int bx = 0; bx < 32; ++bx) {
            const uint32_t a = (bx * 8 + by) % 2 ? 255 : uint32_t(bx * 8);
            const uint32_t base = std::min<uint32_t>(a, uint32_t(by * 4)) & ~3u;
            const uint32_t offsets[4] = {0, 2, 2, 0}; // the block's pixels, mean +1 in red
            for (int i = 0; i < 4; ++i) {
                const uint32_t red = std::min(a, base + offsets[i]);
                source.pixels[size_t((by * 2 + i / 2) * 64 + bx * 2 + i % 2)] =
                    a << 24 | red << 16 | (a / 2) << 8;
            }
            uint32_t redSum = 0;
            for (int i = 0; i < 4; ++i)
                redSum += std::min(a, base + offsets[i]);
            QCOMPARE(redSum % 4, 0u);
            expected.pixels.push_back(a << 24 | (redSum / 4) << 16 | (a / 2) << 8);
        }
    QCOMPARE(glyph::scalePremultiplied(source, 32, 32).pixels, expected.pixels);

    // 3 x 3 blocks of one colour each at 48 -> 16: the colours come back untouched.
    ArgbPixels tiles{48, 48, {}};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            tiles.pixels.push_back((x / 3 + y / 3) % 2 ? 0xFF102030u : 0x80402000u);
    const ArgbPixels small = glyph::scalePremultiplied(tiles, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(small.at(x, y), (x + y) % 2 ? 0xFF102030u : 0x80402000u);

    // Enlargement of one colour stays that colour; a transparent edge lends no colour.
    const ArgbPixels big = glyph::scalePremultiplied(ArgbPixels{2, 1, {0x80402010u, 0}}, 7, 5);
    for (uint32_t p : big.pixels) // red stays half the alpha, as in the one coloured pixel
        QVERIFY(std::abs(int(p >> 24) - 2 * int((p >> 16) & 0xFF)) <= 2);
    QCOMPARE(big.at(0, 2), 0x80402010u);
    QCOMPARE(big.at(6, 2), 0u);
}

void ScalerTest::shrinkIsTheAreaAverage_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("whole ratio") << QSize(256, 256) << QSize(32, 32);
    QTest::newRow("fractional ratio") << QSize(256, 256) << QSize(48, 48);
    QTest::newRow("odd sizes") << QSize(37, 29) << QSize(5, 7);
    QTest::newRow("wider than a strip") << QSize(2500, 12) << QSize(31, 3);
    QTest::newRow("one column") << QSize(1, 300) << QSize(1, 16);
}

void ScalerTest::shrinkIsTheAreaAverage()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const ArgbPixels straight = patchedPicture(from.width(), from.height());
    const ArgbPixels premultiplied = glyph::premultiplied(straight);
    const ArgbPixels expected = areaAverage(premultiplied, to.width(), to.height());
    QCOMPARE(glyph::scalePremultiplied(premultiplied, to.width(), to.height()).pixels,
             expected.pixels);
    // The straight image premultiplied as it is read gives the same.
    if (to.width() == to.height() && from.width() == from.height())
        QCOMPARE(glyph::fitToSquare(straight, to.width()).pixels,
                 glyph::unpremultiplied(expected).pixels);
}

void ScalerTest::fitRounding_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<int>("size");
    QTest::addColumn<QRect>("covered");
    // Longer side becomes `size`, the other (length * size / longer) rounded to nearest, at
    // least 1; the spare pixels split with the odd one right or below.
    QTest::newRow("194x313 at 32") << QSize(194, 313) << 32 << QRect(6, 0, 20, 32);
    QTest::newRow("313x194 at 16") << QSize(313, 194) << 16 << QRect(0, 3, 16, 10);
    QTest::newRow("3x2 at 16 (10.67 -> 11)") << QSize(3, 2) << 16 << QRect(0, 2, 16, 11);
    QTest::newRow("64x21 at 32 (10.5 -> 11)") << QSize(64, 21) << 32 << QRect(0, 10, 32, 11);
    QTest::newRow("100x1 at 16 (at least 1)") << QSize(100, 1) << 16 << QRect(0, 7, 16, 1);
    QTest::newRow("5x48 at 32 (3.33 -> 3)") << QSize(5, 48) << 32 << QRect(14, 0, 3, 32);
    QTest::newRow("8x8 at 32") << QSize(8, 8) << 32 << QRect(0, 0, 32, 32);
}

void ScalerTest::fitRounding()
{
    QFETCH(QSize, from);
    QFETCH(int, size);
    QFETCH(QRect, covered);
    const ArgbPixels opaque{
        from.width(), from.height(),
        std::vector<uint32_t>(size_t(from.width() * from.height()), 0xFF336699u)};
    const ArgbPixels fitted = glyph::fitPremultipliedToSquare(opaque, size);
    QCOMPARE(QSize(fitted.width, fitted.height), QSize(size, size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            QCOMPARE(fitted.at(x, y), covered.contains(x, y) ? 0xFF336699u : 0u);
}

void ScalerTest::alphaConversionsMatchQt()
{
    // Every (alpha, value) pair: premultiplying gives Qt's pixels exactly; unpremultiplying rounds
    // to nearest (Qt's own result depends on the processor's reciprocal, within 1 of it) and
    // premultiplying again gives the premultiplied pixel back.
    ArgbPixels straight{256, 256, std::vector<uint32_t>(256 * 256)};
    ArgbPixels premultipliedPixels{256, 256, std::vector<uint32_t>(256 * 256)};
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t value = 0; value < 256; ++value) {
            straight.pixels[alpha * 256 + value] =
                alpha << 24 | value << 16 | (255 - value) << 8 | value;
            const uint32_t pm = std::min(value, alpha);
            premultipliedPixels.pixels[alpha * 256 + value] = alpha << 24 | pm << 16 | pm << 8 | pm;
        }
    }
    QCOMPARE(toImage(glyph::premultiplied(straight)),
             toImage(straight, QImage::Format_ARGB32)
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));

    const ArgbPixels ours = glyph::unpremultiplied(premultipliedPixels);
    const QImage qt = toImage(premultipliedPixels, QImage::Format_ARGB32_Premultiplied)
                          .convertToFormat(QImage::Format_ARGB32);
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int value = 0; value <= alpha; ++value) {
            const uint32_t pixel = ours.at(value, alpha);
            const int exact = alpha ? (value * 255 + alpha / 2) / alpha : 0;
            QCOMPARE(int(pixel & 0xFF), exact);
            QVERIFY(std::abs(int(pixel & 0xFF) - int(qBlue(qt.pixel(value, alpha)))) <= 1);
            QCOMPARE(glyph::premultiplyPixel(pixel), premultipliedPixels.at(value, alpha));
        }
    }
}

void ScalerTest::fitToSquareKeepsStraightAlpha()
{
    // The straight fit is the premultiplied fit unpremultiplied; an image of the size is kept.
    const ArgbPixels source = smoothPicture(194, 313);
    QCOMPARE(
        glyph::fitToSquare(source, 32).pixels,
        glyph::unpremultiplied(glyph::fitPremultipliedToSquare(glyph::premultiplied(source), 32))
            .pixels);
    const ArgbPixels square = smoothPicture(32, 32);
    QCOMPARE(glyph::fitToSquare(square, 32).pixels, square.pixels);
}

QTEST_GUILESS_MAIN(ScalerTest)
#include "ScalerTest.moc"
