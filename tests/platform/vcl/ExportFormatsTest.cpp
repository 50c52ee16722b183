// The export side of the component layer: the BMP and ICO files byte for byte, read back with
// Qt's readers, the image list's GetBitmap and GetIcon, the clipboard, and safe writing: a failed
// save leaves an existing file as it was and nothing new behind.

#include "core/IconWriter.h"
#include "platform/shell/ShellIcons.h"
#include "platform/system/Exceptions.h"
#include "platform/vcl/IcoFormat.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TIcon.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TListView.h"
#include "tests/platform/vcl/TestIcon.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 u32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

quint16 u16(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint8 u8(const QByteArray& b, int at)
{
    return uchar(b[at]);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every entry below `dir`: folders as "name/" with no bytes, files with their contents.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(dir).relativeFilePath(path);
        if (it.fileInfo().isDir())
            entries.insert(name + QLatin1Char('/'), {});
        else
            entries.insert(name, readAll(path));
    }
    return entries;
}

// The palette exactly as the ICO file must hold it: B, G, R, 0 per entry.
const uchar kPaletteBytes[64] = {
    0,   0,   0,   0, 0,   0, 128, 0, 0,   128, 0, 0, 0,   128, 128, 0,
    128, 0,   0,   0, 128, 0, 128, 0, 128, 128, 0, 0, 192, 192, 192, 0,
    128, 128, 128, 0, 0,   0, 255, 0, 0,   255, 0, 0, 0,   255, 255, 0,
    255, 0,   0,   0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 0,
};

// The test's own nearest-colour oracle over the literal palette above.
int nearestIndex(QRgb c)
{
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int db = qBlue(c) - kPaletteBytes[4 * i];
        const int dg = qGreen(c) - kPaletteBytes[4 * i + 1];
        const int dr = qRed(c) - kPaletteBytes[4 * i + 2];
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = i;
        }
    }
    return best;
}

QRgb paletteColour(int index)
{
    return qRgb(kPaletteBytes[4 * index + 2], kPaletteBytes[4 * index + 1],
                kPaletteBytes[4 * index]);
}

QFileDevice::Permissions mode(int octal)
{
    // QFileDevice's flags: owner 0x7000 (plus the "user" copy 0x0700), group 0x0070, other 0x0007.
    const int owner = (octal >> 6) & 7, group = (octal >> 3) & 7, other = octal & 7;
    return QFileDevice::Permissions(owner << 12 | owner << 8 | group << 4 | other);
}

// A fresh folder that any user may enter (QTemporaryDir makes it private).
struct Workspace {
    QTemporaryDir dir;
    Workspace() { QFile::setPermissions(dir.path(), mode(0755)); }
    QString path(const QString& name) const { return dir.filePath(name); }
};

bool isRoot()
{
    return geteuid() == 0;
}

} // namespace

class ExportFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { handlesAtStart_ = glyph::liveIconHandleCount(); }
    void cleanup() { QCOMPARE(glyph::liveIconHandleCount(), handlesAtStart_); }

    void bmpFile_data();
    void bmpFile();
    void bmpRowPadding();
    void icoFile_data();
    void icoFile();
    void nearestColour_data();
    void nearestColour();
    void getIconCopiesImageAndMask();
    void bitmapResizeKeepsPixels();
    void viewDrawsImageWithAlpha_data();
    void viewDrawsImageWithAlpha();
    void replaceLongerFile_data();
    void replaceLongerFile();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void readOnlyFolderWritesFileInPlace();
    void replacedFileKeepsModeAndGroup_data();
    void replacedFileKeepsModeAndGroup();
    void clipboardTakesBitmap();

private:
    QString saveAsOtherUser(const Workspace& ws, const QString& format, const QString& target,
                            qint64 sizeLimit = 0);
    long handlesAtStart_ = 0;
};

// --- BMP ------------------------------------------------------------------------------------

void ExportFormatsTest::bmpFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("fileSize");
    QTest::addColumn<quint32>("imageSize");
    QTest::addColumn<int>("stride");
    QTest::newRow("32x32") << 32 << quint32(3126) << quint32(3072) << 96;
    QTest::newRow("16x16") << 16 << quint32(822) << quint32(768) << 48;
}

void ExportFormatsTest::bmpFile()
{
    QFETCH(int, size);
    QFETCH(quint32, fileSize);
    QFETCH(quint32, imageSize);
    QFETCH(int, stride);

    const QImage icon = TestIconImage(size);
    TImageList list(nullptr, size, size);
    AddTestIcon(list, size);
    TBitmap bitmap;
    list.GetBitmap(0, bitmap);
    QCOMPARE(bitmap.Width(), size);
    QCOMPARE(bitmap.Height(), size);
    QCOMPARE(bitmap.image().format(), QImage::Format_RGB888);

    // Over white: transparent stays white, opaque keeps its colour, soft edges blend.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb in = icon.pixel(x, y);
            const QRgb out = bitmap.image().pixel(x, y);
            const int a = qAlpha(in);
            const int channels[3][2] = {
                {qRed(in), qRed(out)}, {qGreen(in), qGreen(out)}, {qBlue(in), qBlue(out)}};
            for (const auto& c : channels) {
                const double expected = (c[0] * a + 255.0 * (255 - a)) / 255.0;
                QVERIFY2(qAbs(c[1] - expected) <= ((a == 0 || a == 255) ? 0.5 : 1.5),
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    Workspace ws;
    const QString path = ws.path(QStringLiteral("icon.bmp"));
    bitmap.SaveToFile(path);
    const QByteArray f = readAll(path);

    QCOMPARE(quint32(f.size()), fileSize);
    QCOMPARE(f.left(2), QByteArray("BM"));
    QCOMPARE(u32(f, 2), fileSize);
    QCOMPARE(u16(f, 6), quint16(0));
    QCOMPARE(u16(f, 8), quint16(0));
    QCOMPARE(u32(f, 10), quint32(54));
    QCOMPARE(u32(f, 14), quint32(40));
    QCOMPARE(u32(f, 18), quint32(size));
    QCOMPARE(u32(f, 22), quint32(size)); // positive: bottom-up
    QCOMPARE(u16(f, 26), quint16(1));
    QCOMPARE(u16(f, 28), quint16(24));
    QCOMPARE(u32(f, 30), quint32(0));
    QCOMPARE(u32(f, 34), imageSize);
    for (int at : {38, 42, 46, 50})
        QCOMPARE(u32(f, at), quint32(0));

    // The pixel array: bottom row first, B, G, R.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int at = 54 + (size - 1 - y) * stride + 3 * x;
            const QRgb p = bitmap.image().pixel(x, y);
            QCOMPARE(qRgb(u8(f, at + 2), u8(f, at + 1), u8(f, at)), p);
        }
    }

    // Qt's reader sees the same picture.
    const QImage read = QImage::fromData(f, "BMP");
    QCOMPARE(read.size(), QSize(size, size));
    QCOMPARE(read.convertToFormat(QImage::Format_RGB888), bitmap.image());
    QCOMPARE(read.pixel(0, 0), qRgb(255, 255, 255));
}

void ExportFormatsTest::bmpRowPadding()
{
    // 5 pixels of 3 bytes: rows padded from 15 to 16 bytes.
    TBitmap bitmap;
    bitmap.setWidth(5);
    bitmap.setHeight(3);
    QCOMPARE(bitmap.image().pixel(4, 2), qRgb(255, 255, 255));
    bitmap.Canvas().setPixel(0, 0, qRgb(1, 2, 3));
    bitmap.Canvas().setPixel(4, 2, qRgb(10, 20, 30));

    Workspace ws;
    const QString path = ws.path(QStringLiteral("pad.bmp"));
    bitmap.SaveToFile(path);
    const QByteArray f = readAll(path);
    QCOMPARE(f.size(), 102);
    QCOMPARE(u32(f, 2), quint32(102));
    QCOMPARE(u32(f, 34), quint32(48));
    // Top-left pixel: last row in the file; bottom-right: first row.
    QCOMPARE(f.mid(54 + 2 * 16, 3), QByteArray("\x03\x02\x01", 3));
    QCOMPARE(f.mid(54 + 4 * 3, 3), QByteArray("\x1e\x14\x0a", 3));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(u8(f, 54 + row * 16 + 15), quint8(0));
    QCOMPARE(QImage::fromData(f, "BMP").convertToFormat(QImage::Format_RGB888), bitmap.image());
}

// --- ICO ------------------------------------------------------------------------------------

void ExportFormatsTest::icoFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<quint32>("bytesInRes");
    QTest::addColumn<quint32>("biHeight");
    QTest::addColumn<quint32>("colourBytes");
    QTest::addColumn<int>("colourStride");
    QTest::newRow("32x32") << 32 << 766 << quint32(744) << quint32(64) << quint32(512) << 16;
    QTest::newRow("16x16") << 16 << 318 << quint32(296) << quint32(32) << quint32(128) << 8;
}

void ExportFormatsTest::icoFile()
{
    QFETCH(int, size);
    QFETCH(int, fileSize);
    QFETCH(quint32, bytesInRes);
    QFETCH(quint32, biHeight);
    QFETCH(quint32, colourBytes);
    QFETCH(int, colourStride);

    const QImage icon = TestIconImage(size);
    TIcon source;
    source.setHandle(glyph::createIconFromImage(icon));
    Workspace ws;
    const QString path = ws.path(QStringLiteral("icon.ico"));
    source.SaveToFile(path);
    const QByteArray f = readAll(path);

    QCOMPARE(f.size(), fileSize);
    QCOMPARE(u16(f, 0), quint16(0));
    QCOMPARE(u16(f, 2), quint16(1));
    QCOMPARE(u16(f, 4), quint16(1));
    QCOMPARE(u8(f, 6), quint8(size));
    QCOMPARE(u8(f, 7), quint8(size));
    QCOMPARE(u8(f, 8), quint8(16));
    QCOMPARE(u8(f, 9), quint8(0));
    QCOMPARE(u16(f, 10), quint16(0));
    QCOMPARE(u16(f, 12), quint16(0));
    QCOMPARE(u32(f, 14), bytesInRes);
    QCOMPARE(u32(f, 18), quint32(22));
    QCOMPARE(u32(f, 22), quint32(40));
    QCOMPARE(u32(f, 26), quint32(size));
    QCOMPARE(u32(f, 30), biHeight);
    QCOMPARE(u16(f, 34), quint16(1));
    QCOMPARE(u16(f, 36), quint16(4));
    QCOMPARE(u32(f, 38), quint32(0));
    QCOMPARE(u32(f, 42), colourBytes);
    for (int at : {46, 50, 54, 58})
        QCOMPARE(u32(f, at), quint32(0));
    QCOMPARE(f.mid(62, 64), QByteArray(reinterpret_cast<const char*>(kPaletteBytes), 64));

    // Colour image at 126 and the mask after it, both bottom-up.
    const int maskAt = 126 + int(colourBytes);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb in = icon.pixel(x, y);
            const int row = size - 1 - y;
            const uchar colourByte = u8(f, 126 + row * colourStride + x / 2);
            const int index = x % 2 ? colourByte & 0x0F : colourByte >> 4;
            const bool masked = u8(f, maskAt + row * 4 + x / 8) & (0x80 >> (x % 8));
            const QString where = QStringLiteral("pixel %1,%2").arg(x).arg(y);
            QVERIFY2(masked == (qAlpha(in) < 128), qPrintable(where));
            QVERIFY2(index == (masked ? 0 : nearestIndex(in)), qPrintable(where));
        }
    }
    // Padding of colour rows (16 x 16: 8 bytes hold exactly 16 pixels) and mask rows stays zero.
    if (size < 32) {
        for (int row = 0; row < size; ++row)
            QCOMPARE(f.mid(maskAt + row * 4 + 2, 2), QByteArray(2, '\0'));
    }

    // Qt's reader: transparency through the mask, only palette colours elsewhere.
    const QImage read = QImage::fromData(f, "ICO").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(read.size(), QSize(size, size));
    QSet<QRgb> used;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb in = icon.pixel(x, y);
            const QRgb out = read.pixel(x, y);
            if (qAlpha(in) < 128) {
                QCOMPARE(qAlpha(out), 0);
            } else {
                QCOMPARE(qAlpha(out), 255);
                QCOMPARE(qRgb(qRed(out), qGreen(out), qBlue(out)), paletteColour(nearestIndex(in)));
                used.insert(out);
            }
        }
    }
    QVERIFY(used.size() > 4); // the gradient really spreads over the palette
}

void ExportFormatsTest::nearestColour_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("index");
    QTest::newRow("black") << qRgb(0, 0, 0) << 0;
    QTest::newRow("white") << qRgb(255, 255, 255) << 15;
    QTest::newRow("near light grey") << qRgb(200, 200, 200) << 7;
    QTest::newRow("dim red to dark red") << qRgb(100, 0, 0) << 1;
    QTest::newRow("mid grey to dark grey") << qRgb(96, 96, 96) << 8;
    QTest::newRow("navy to blue") << qRgb(0, 0, 200) << 12;
    QTest::newRow("purple to magenta") << qRgb(200, 0, 200) << 13;
    QTest::newRow("orange to yellow") << qRgb(255, 150, 0) << 11;
    // Equally near: the lower index wins.
    QTest::newRow("tie black/dark red") << qRgb(64, 0, 0) << 0;
    QTest::newRow("tie light/dark grey") << qRgb(160, 160, 160) << 7;
    QTest::newRow("tie dark yellow/yellow") << qRgb(255, 128, 0) << 3;
    QTest::newRow("alpha is ignored") << qRgba(0, 255, 255, 130) << 14;
}

void ExportFormatsTest::nearestColour()
{
    QFETCH(QRgb, colour);
    QFETCH(int, index);
    QCOMPARE(glyph::nearestPaletteIndex(colour), index);
    // And as it lands in a file: a 1 x 1 opaque (or barely opaque) icon.
    QImage one(1, 1, QImage::Format_ARGB32);
    one.setPixel(0, 0, colour);
    TIcon icon;
    icon.setHandle(glyph::createIconFromImage(one));
    Workspace ws;
    icon.SaveToFile(ws.path(QStringLiteral("one.ico")));
    const QByteArray f = readAll(ws.path(QStringLiteral("one.ico")));
    QCOMPARE(u8(f, 126) >> 4, index);
}

void ExportFormatsTest::getIconCopiesImageAndMask()
{
    TImageList list(nullptr, 32, 32);
    AddTestIcon(list, 32);
    TIcon icon;
    list.GetIcon(0, icon);
    QVERIFY(!icon.Empty());
    const HICON first = icon.Handle();
    QCOMPARE(glyph::iconColorImage(icon.Handle()), list.image(0));
    QCOMPARE(glyph::iconMaskImage(icon.Handle()).convertToFormat(QImage::Format_RGB32),
             list.mask(0).convertToFormat(QImage::Format_RGB32));
    // Each call hands over a new handle; the old one is freed (the handle count proves it).
    const long live = glyph::liveIconHandleCount();
    list.GetIcon(0, icon);
    QVERIFY(icon.Handle() != first);
    QCOMPARE(glyph::liveIconHandleCount(), live);
}

void ExportFormatsTest::bitmapResizeKeepsPixels()
{
    // GetBitmap sets the height first: a bitmap only comes into being once both sides are set.
    TBitmap bitmap;
    bitmap.setHeight(4);
    QCOMPARE(bitmap.Height(), 4);
    QVERIFY(bitmap.image().isNull());
    bitmap.setWidth(3);
    QCOMPARE(bitmap.image().size(), QSize(3, 4));
    bitmap.Canvas().setPixel(2, 3, qRgb(9, 8, 7));
    bitmap.setWidth(6);
    QCOMPARE(bitmap.image().pixel(2, 3), qRgb(9, 8, 7));
    QCOMPARE(bitmap.image().pixel(5, 3), qRgb(255, 255, 255));
}

void ExportFormatsTest::viewDrawsImageWithAlpha_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("large-icon view") << 32;
    QTest::newRow("small-icon view") << 16;
}

void ExportFormatsTest::viewDrawsImageWithAlpha()
{
    // What the user sees is what Copy and Save as Bitmap blend: every pixel, soft ones included,
    // composited over the view's background (GetBitmap does the same over white).
    QFETCH(int, size);
    TImageList list(nullptr, size, size);
    AddTestIcon(list, size);
    TListView view;
    view.setLargeImages(&list);
    view.Items()->Add().setImageIndex(0);
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QColor background = view.viewport()->palette().color(QPalette::Base);
    QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(background);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, TestIconImage(size));
    }
    expected = expected.convertToFormat(QImage::Format_RGB32);

    // The icon lies somewhere in its item's rectangle; some placement must match exactly.
    const QImage drawn = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect item = view.visualRect(view.model()->index(0, 0));
    QVERIFY(!item.isEmpty());
    bool found = false;
    for (int y = item.top(); !found && y + size <= item.bottom() + 1; ++y)
        for (int x = item.left(); !found && x + size <= item.right() + 1; ++x)
            found = drawn.copy(x, y, size, size) == expected;
    QVERIFY2(found, "the view does not draw the icon composited over its background");
}

// --- Safe writing ---------------------------------------------------------------------------

void ExportFormatsTest::replaceLongerFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("size");
    QTest::newRow("bmp") << QStringLiteral("bmp") << 3126;
    QTest::newRow("ico") << QStringLiteral("ico") << 766;
}

void ExportFormatsTest::replaceLongerFile()
{
    QFETCH(QString, format);
    QFETCH(int, size);
    Workspace ws;
    const QString path = ws.path(QStringLiteral("out.") + format);
    writeBytes(path, QByteArray(20000, 'x'));
    SaveTestFile(format, path);
    const QByteArray f = readAll(path);
    QCOMPARE(f.size(), size);
    QVERIFY(!f.contains(QByteArray(16, 'x')));
    QCOMPARE(QDir(ws.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out.") + format});
}

void ExportFormatsTest::failureLeavesEverythingAsItWas_data()
{
    // clang-format off
    // setup: what stands at the target; user "other" runs the save as an unprivileged user.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<QString>("error");

    QTest::newRow("target is a directory, bmp") << "directory" << "bmp" << false << "create";
    QTest::newRow("target is a directory, empty icon") << "directory" << "empty" << false << "create";
    QTest::newRow("folder missing, ico") << "missingFolder" << "ico" << false << "create";
    QTest::newRow("read-only file, bmp") << "readOnlyFile" << "bmp" << true << "create";
    QTest::newRow("read-only file, ico") << "readOnlyFile" << "ico" << true << "create";
    // Root writes past file modes, but a file without write permission bits is refused all the
    // same (when not running as root, the same row as above).
    QTest::newRow("read-only file, our own user, bmp") << "readOnlyFile" << "bmp" << false << "create";
    QTest::newRow("read-only file, our own user, ico") << "readOnlyFile" << "ico" << false << "create";
    QTest::newRow("read-only folder, bmp") << "readOnlyFolder" << "bmp" << true << "create";
    QTest::newRow("read-only folder, empty icon") << "readOnlyFolder" << "empty" << true << "create";
    QTest::newRow("empty icon, existing file") << "existing" << "empty" << false << "invalid";
    QTest::newRow("empty icon, new file") << "new" << "empty" << false << "invalid";
    QTest::newRow("disk full, bmp") << "diskFull" << "bmp" << false << "write";
    QTest::newRow("disk full, ico") << "diskFull" << "ico" << false << "write";
    // Written in place (the folder refuses new files): the write stops at the file size limit
    // part-way, and the old bytes are put back.
    QTest::newRow("size limit, in place, bmp") << "sizeLimitInPlace" << "bmp" << true << "write";
    QTest::newRow("size limit, in place, ico") << "sizeLimitInPlace" << "ico" << true << "write";
    QTest::newRow("size limit, beside, bmp") << "sizeLimitBeside" << "bmp" << true << "write";
    // clang-format on
}

void ExportFormatsTest::failureLeavesEverythingAsItWas()
{
    QFETCH(QString, setup);
    QFETCH(QString, format);
    QFETCH(bool, otherUser);
    QFETCH(QString, error);

    Workspace ws;
    const QString folder = ws.path(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(folder));
    QString target = folder + QStringLiteral("/icon.") + format;
    QByteArray old = QByteArray("the old contents of the file, longer than none\n").repeated(20);
    // Below the limit, which both new files pass: the old bytes themselves can be written back.
    const qint64 sizeLimit = setup.startsWith(QLatin1String("sizeLimit")) ? 600 : 0;
    if (sizeLimit)
        old.truncate(500);

    // Modes and mounts are undone even when a check below fails.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, mode(0755));
        if (setup == QLatin1String("diskFull"))
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
    });

    if (setup == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(target));
        writeBytes(target + QStringLiteral("/inside.txt"), old);
    } else if (setup == QLatin1String("missingFolder")) {
        target = folder + QStringLiteral("/nosuch/icon.ico");
    } else if (setup == QLatin1String("readOnlyFile")) {
        writeBytes(target, old);
        QVERIFY(QFile::setPermissions(target, mode(0444)));
        QVERIFY(QFile::setPermissions(folder, mode(0777)));
    } else if (setup == QLatin1String("readOnlyFolder")) {
        writeBytes(folder + QStringLiteral("/keep.txt"), old);
        QVERIFY(QFile::setPermissions(folder, mode(0555)));
    } else if (setup == QLatin1String("sizeLimitInPlace")) {
        writeBytes(target, old);
        QVERIFY(QFile::setPermissions(target, mode(0666)));
        QVERIFY(QFile::setPermissions(folder, mode(0555)));
    } else if (setup == QLatin1String("sizeLimitBeside")) {
        writeBytes(target, old);
        QVERIFY(QFile::setPermissions(target, mode(0666)));
        QVERIFY(QFile::setPermissions(folder, mode(0777)));
    } else if (setup == QLatin1String("existing")) {
        writeBytes(target, old);
    } else if (setup == QLatin1String("diskFull")) {
        if (!isRoot())
            QSKIP("mounting a size-limited tmpfs needs root; not running as root, row skipped");
        QCOMPARE(
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder}),
            0);
        writeBytes(target, old);
        // Fill every remaining byte: whole pages first, then the last partial one.
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(4096, 'f')) == 4096) {
        }
        while (filler.write("f", 1) == 1) {
        }
        filler.close();
        QFile probe(folder + QStringLiteral("/probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(probe.write("p", 1), qint64(-1)); // the disk really is full
        probe.close();
        QVERIFY(probe.remove());
    }

    const QMap<QString, QByteArray> before = snapshot(ws.dir.path());
    QString message;
    if (otherUser) {
        message = saveAsOtherUser(ws, format, target, sizeLimit);
    } else {
        try {
            SaveTestFile(format, target);
            message = QStringLiteral("OK");
        } catch (const Exception& e) {
            message = e.Message();
        }
    }

    const QString expected = error == QLatin1String("create")
                                 ? QStringLiteral("ファイル %1 を作成できません").arg(target)
                             : error == QLatin1String("write")
                                 ? QStringLiteral("ストリームへの書き込みエラー")
                                 : QStringLiteral("アイコンイメージが不正です");
    QCOMPARE(message, expected);
    QCOMPARE(snapshot(ws.dir.path()), before);
}

void ExportFormatsTest::readOnlyFolderWritesFileInPlace()
{
    Workspace ws;
    const QString folder = ws.path(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/icon.ico");
    writeBytes(target, QByteArray(5000, 'x'));
    auto restore = qScopeGuard([&] { QFile::setPermissions(folder, mode(0755)); });
    QVERIFY(QFile::setPermissions(target, mode(0666)));
    QVERIFY(QFile::setPermissions(folder, mode(0555)));

    QCOMPARE(saveAsOtherUser(ws, QStringLiteral("ico"), target), QStringLiteral("OK"));

    const QString reference = ws.path(QStringLiteral("reference.ico"));
    SaveTestFile(QStringLiteral("ico"), reference);
    QCOMPARE(readAll(target), readAll(reference));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("icon.ico")});
}

void ExportFormatsTest::replacedFileKeepsModeAndGroup_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("octal");
    QTest::newRow("bmp, 0640") << QStringLiteral("bmp") << 0640;
    QTest::newRow("ico, 0604") << QStringLiteral("ico") << 0604;
    QTest::newRow("ico, 0660") << QStringLiteral("ico") << 0660;
}

void ExportFormatsTest::replacedFileKeepsModeAndGroup()
{
    // Saved beside and renamed over: the new file takes the old one's mode, group and (as root,
    // who may give it) owner.
    QFETCH(QString, format);
    QFETCH(int, octal);
    Workspace ws;
    const QString target = ws.path(QStringLiteral("icon.") + format);
    writeBytes(target, QByteArray(5000, 'x'));
    const QByteArray native = QFile::encodeName(target);
    // As root the file belongs to nobody:nogroup, so that an owner or group left at root shows.
    const uid_t owner = isRoot() ? 65534 : geteuid();
    const gid_t group = isRoot() ? 65534 : getegid();
    QCOMPARE(::chown(native.constData(), owner, group), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(octal)), 0);

    SaveTestFile(format, target);

    struct stat after = {};
    QCOMPARE(::stat(native.constData(), &after), 0);
    QCOMPARE(int(after.st_mode & 07777), octal);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(after.st_uid, owner);
    const QString reference = ws.path(QStringLiteral("reference.") + format);
    SaveTestFile(format, reference);
    QCOMPARE(readAll(target), readAll(reference));
}

// Runs one save through the helper as "nobody" (as root, which ignores file modes), or as
// ourselves when not root (the modes then apply to us). A size limit caps the files the helper
// writes (RLIMIT_FSIZE) with SIGXFSZ ignored, so that a write past it fails with EFBIG. Returns
// what the helper printed.
QString ExportFormatsTest::saveAsOtherUser(const Workspace& ws, const QString& format,
                                           const QString& target, qint64 sizeLimit)
{
    // A copy beside the workspace, so that the other user can surely run it.
    const QString helper = ws.path(QStringLiteral("export_save_helper"));
    if (!QFile::exists(helper)) {
        if (!QFile::copy(QStringLiteral(EXPORT_SAVE_HELPER), helper)
            || !QFile::setPermissions(helper, mode(0755)))
            return QStringLiteral("cannot copy the save helper");
    }
    QStringList command = {helper, format, target};
    if (sizeLimit > 0)
        command =
            QStringList{QStringLiteral("prlimit"), QStringLiteral("--fsize=%1").arg(sizeLimit),
                        QStringLiteral("--"),      QStringLiteral("sh"),
                        QStringLiteral("-c"),      QStringLiteral("trap '' XFSZ; exec \"$@\""),
                        QStringLiteral("sh")}
            + command;
    if (isRoot())
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                              QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")}
                  + command;
    QProcess process;
    process.setProgram(command.takeFirst());
    process.setArguments(command);
    process.start();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the save helper did not run: ") + process.errorString()
               + QString::fromLocal8Bit(process.readAllStandardError());
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    QFile::remove(helper); // not part of what the rows compare
    return out.isEmpty() ? QString::fromLocal8Bit(process.readAllStandardError()) : out;
}

// --- Clipboard ------------------------------------------------------------------------------

void ExportFormatsTest::clipboardTakesBitmap()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier text"));
    TBitmap bitmap;
    bitmap.setHeight(16);
    bitmap.setWidth(16);
    bitmap.Canvas().setPixel(3, 5, qRgb(40, 50, 60));
    Clipboard()->Assign(bitmap);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasImage());
    QVERIFY(!data->hasText());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888),
             bitmap.image());
    QCOMPARE(Clipboard(), Clipboard());
}

QTEST_MAIN(ExportFormatsTest)
#include "ExportFormatsTest.moc"
