// The program icon: the ICO file the build writes, the bytes compiled into the program, and the
// picture our reader decodes from them, all checked against the pixel map they come from.

#include "resources/MainIcon.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr int kSize = 32;
constexpr qsizetype kDib = 22;                  // after ICONDIR and the one entry
constexpr qsizetype kTable = kDib + 40;         // 16 x (B, G, R, 0)
constexpr qsizetype kColours = kTable + 16 * 4; // 4 bits per pixel, rows of 16 bytes, bottom-up
constexpr qsizetype kMask = kColours + 512;     // 1 bit per pixel, rows of 4 bytes, bottom-up

const QRgb kPalette[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// The map's rows, read independently of the build tool.
QList<QByteArray> mapRows()
{
    QFile file(QStringLiteral(GLYPH_MAINICON_TXT));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> rows = file.readAll().split('\n');
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Palette index of a map character; -1 for "." (transparent).
int indexOf(char c)
{
    return c == '.' ? -1 : QByteArray(1, c).toInt(nullptr, 16);
}

// The ICO file the map stands for, written here field by field (little-endian), independently of
// the build tool and of the program's icon writer; empty when the map cannot be read.
QByteArray icoFromMap()
{
    const QList<QByteArray> rows = mapRows();
    const auto wrongLength = [](const QByteArray& row) { return row.size() != kSize; };
    if (rows.size() != kSize || std::any_of(rows.begin(), rows.end(), wrongLength))
        return {};
    QByteArray out;
    const auto put = [&out](std::initializer_list<std::pair<quint32, int>> fields) {
        for (const auto& [value, width] : fields)
            for (int i = 0; i < width; ++i)
                out.append(char(value >> (8 * i) & 0xFF));
    };
    put({{0, 2}, {1, 2}, {1, 2}});                                               // ICONDIR
    put({{32, 1}, {32, 1}, {16, 1}, {0, 1}, {1, 2}, {4, 2}, {744, 4}, {22, 4}}); // its entry
    put({{40, 4},
         {32, 4},
         {64, 4},
         {1, 2},
         {4, 2},
         {0, 4},
         {512, 4}, // BITMAPINFOHEADER
         {0, 4},
         {0, 4},
         {0, 4},
         {0, 4}});
    for (QRgb colour : kPalette)
        put({{quint32(qBlue(colour) | qGreen(colour) << 8 | qRed(colour) << 16), 4}});
    // Colour indices, bottom-up, high nibble first; transparent pixels are black (index 0).
    const auto colour = [&rows](int x, int y) { return quint32(qMax(0, indexOf(rows[y][x]))); };
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; x += 2)
            put({{colour(x, y) << 4 | colour(x + 1, y), 1}});
    for (int y = kSize - 1; y >= 0; --y) { // mask, bottom-up, set where transparent
        for (int x = 0; x < kSize; x += 8) {
            quint32 bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                bits |= indexOf(rows[y][x + bit]) < 0 ? 0x80u >> bit : 0u;
            put({{bits, 1}});
        }
    }
    return out;
}

// The map's picture: palette colours, transparent black where it is clear.
QImage pictureFromMap()
{
    const QList<QByteArray> rows = mapRows();
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::white); // not the picture: a map that cannot be read fails the comparison
    for (int y = 0; y < qMin(kSize, int(rows.size())); ++y)
        for (int x = 0; x < qMin(kSize, int(rows[y].size())); ++x) {
            const int index = indexOf(rows[y][x]);
            image.setPixel(x, y, index < 0 ? qRgba(0, 0, 0, 0) : kPalette[index]);
        }
    return image;
}

quint32 readField(const QByteArray& bytes, qsizetype at, int width)
{
    switch (width) {
    case 1:
        return quint8(bytes[at]);
    case 2:
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    default:
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    }
}

} // namespace

class MainIconTest : public QObject {
    Q_OBJECT
private slots:
    // Both outputs of the build tool, the ICO file and the bytes compiled in, are the file this
    // test writes from the map itself; and Qt's ICO reader finds the map's picture in the file.
    void fileOnDiskHoldsTheCompiledBytes()
    {
        const QByteArray expected = icoFromMap();
        QCOMPARE(expected.size(), kMask + 128);
        QFile file(QStringLiteral(GLYPH_MAINICON_ICO));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QByteArray onDisk = file.readAll();
        QCOMPARE(onDisk, expected);
        QCOMPARE(glyph::mainIconFileBytes(), expected);
        QBuffer buffer(&onDisk);
        QImageReader reader(&buffer, "ico");
        const QImage picture = reader.read();
        QVERIFY2(!picture.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32), pictureFromMap());
    }

    void headerField_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("expected");
        const struct {
            const char* name;
            int offset, width;
            quint32 value;
        } fields[] = {
            {"reserved", 0, 2, 0},
            {"type icon", 2, 2, 1},
            {"count", 4, 2, 1},
            {"entry width", 6, 1, 32},
            {"entry height", 7, 1, 32},
            {"entry colours", 8, 1, 16},
            {"entry reserved", 9, 1, 0},
            {"entry planes", 10, 2, 1},
            {"entry bit count", 12, 2, 4},
            {"entry bytes", 14, 4, 744},
            {"entry offset", 18, 4, 22},
            {"header size", 22, 4, 40},
            {"dib width", 26, 4, 32},
            {"dib height", 30, 4, 64},
            {"dib planes", 34, 2, 1},
            {"dib bit count", 36, 2, 4},
            {"compression", 38, 4, 0},
            {"image size", 42, 4, 512},
            {"x resolution", 46, 4, 0},
            {"y resolution", 50, 4, 0},
            {"colours used", 54, 4, 0},
            {"colours important", 58, 4, 0},
        };
        for (const auto& f : fields)
            QTest::newRow(f.name) << f.offset << f.width << f.value;
    }
    void headerField()
    {
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(quint32, expected);
        QCOMPARE(readField(glyph::mainIconFileBytes(), offset, width), expected);
    }

    void colourTableIsTheStandardPalette()
    {
        const QByteArray bytes = glyph::mainIconFileBytes();
        for (int i = 0; i < 16; ++i) {
            const qsizetype at = kTable + i * 4;
            QCOMPARE(qRgb(quint8(bytes[at + 2]), quint8(bytes[at + 1]), quint8(bytes[at])),
                     kPalette[i]);
            QCOMPARE(quint8(bytes[at + 3]), quint8(0));
        }
    }

    // Each pixel of the map: its colour index and mask bit in the file, bottom-up, and the colour
    // the decoded picture shows.
    void pixelsFollowTheMap()
    {
        const QList<QByteArray> rows = mapRows();
        QCOMPARE(rows.size(), kSize);
        const QByteArray bytes = glyph::mainIconFileBytes();
        const QImage image = glyph::mainIconImage();
        QCOMPARE(image.size(), QSize(kSize, kSize));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        int transparent = 0;
        for (int y = 0; y < kSize; ++y) {
            QCOMPARE(rows[y].size(), kSize);
            const int row = kSize - 1 - y;
            for (int x = 0; x < kSize; ++x) {
                const char c = rows[y][x];
                const bool clear = c == '.';
                const int index = clear ? 0 : QByteArray(1, c).toInt(nullptr, 16);
                const quint8 pair = quint8(bytes[kColours + row * 16 + x / 2]);
                const int stored = x % 2 ? pair & 0x0F : pair >> 4;
                const bool maskBit = quint8(bytes[kMask + row * 4 + x / 8]) & (0x80 >> (x % 8));
                const QByteArray where = QByteArray::number(x) + ',' + QByteArray::number(y);
                QVERIFY2(stored == index, where.constData());
                QVERIFY2(maskBit == clear, where.constData());
                QVERIFY2(image.pixel(x, y) == (clear ? qRgba(0, 0, 0, 0) : kPalette[index]),
                         where.constData());
                transparent += clear;
            }
        }
        // A picture with a shape, not a filled square or an empty one.
        QVERIFY(transparent > 0 && transparent < kSize * kSize);
    }

    // Qt's own ICO reader reads 4-bit icons with their masks correctly: a second opinion.
    void qtReaderAgrees()
    {
        QByteArray bytes = glyph::mainIconFileBytes();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "ico");
        const QImage qtImage = reader.read();
        QVERIFY2(!qtImage.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(qtImage.convertToFormat(QImage::Format_ARGB32), glyph::mainIconImage());
    }

    void iconShowsThePicture()
    {
        const QIcon icon = glyph::mainIconIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(QSize(kSize, kSize)).toImage().convertToFormat(QImage::Format_ARGB32),
                 glyph::mainIconImage());
    }
};

QTEST_MAIN(MainIconTest)
#include "MainIconTest.moc"
