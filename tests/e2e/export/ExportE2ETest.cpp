// The real program on the X11 platform: a right click on the large icon opens the context menu
// at the pointer; Save as Icon (access key) and Save as Bitmap (arrow keys) go through the real
// file dialog, in Japanese, into the program's current directory; Copy puts the icon on the X
// clipboard, read from outside while the program runs; File > Exit ends it.

#include "platform/vcl/QtTranslations.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/StartedProgram.h"
#include "tests/support/x11/XServer.h"

#include "tests/support/x11/ScreenPattern.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using screen_pattern::asImage;
using screen_pattern::find;
using screen_pattern::pattern;
using screen_pattern::writePatternProgram;

// The top-left corner of the program's open popup menu (its only override-redirect window), or
// (-1, -1) while none is shown.
QPoint popupAt(const XServer& x)
{
    for (const ProgramWindow& window : x.programWindows(QStringLiteral("glyphbrowser")))
        if (window.popup)
            return xwininfoGeometry(window.info).topLeft();
    return {-1, -1};
}

// The program's save dialog: its one visible managed window besides the main window.
struct SaveDialogSeen {
    QString title; // empty when the dialog did not appear
    QRect geometry;
};

// Waits for the save dialog and gives it the input focus (there is no window manager to do it).
SaveDialogSeen focusSaveDialog(const XServer& x)
{
    const auto dialog =
        x.focusDialog(QStringLiteral("glyphbrowser"), QStringLiteral("Glyphbrowser"));
    if (!dialog)
        return {};
    return {dialog->title, xwininfoGeometry(dialog->info)};
}

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

} // namespace

class ExportE2ETest : public QObject {
    Q_OBJECT

private:
    // Right-clicks at the point and waits for the context menu; false if it did not open there.
    static bool openContextMenu(const XServer& x, QPoint at)
    {
        x.run("xdotool",
              {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
        return waitUntil([&] { return popupAt(x) == at; }, 10000);
    }

    // In the file dialog, which speaks Japanese and stands centred a third of the way down the
    // screen: replaces the proposed name and confirms with Return.
    static bool saveAs(const XServer& x, const QString& name)
    {
        const SaveDialogSeen dialog = focusSaveDialog(x);
        const QString japanese = QCoreApplication::translate("QFileDialog", "Save As");
        if (dialog.title != japanese || japanese == QLatin1String("Save As")) {
            qWarning("the save dialog's title is \"%s\"", qPrintable(dialog.title));
            return false;
        }
        const QRect screen = xwininfoGeometry(x.run(QStringLiteral("xwininfo"), {"-root"}));
        const QRect& at = dialog.geometry;
        if (at.topLeft()
            != QPoint((screen.width() - at.width()) / 2, (screen.height() - at.height()) / 3)) {
            qWarning("the save dialog stands at %d,%d (%d x %d) on a %d x %d screen", at.x(),
                     at.y(), at.width(), at.height(), screen.width(), screen.height());
            return false;
        }
        x.run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
        x.run("xdotool", {"type", "--delay", "30", name});
        x.run("xdotool", {"key", "Return"});
        return true;
    }

private slots:
    void initTestCase()
    {
        // Qt's Japanese texts, to know the dialog's title by.
        QVERIFY(glyph::installQtTranslations());
    }

    void contextMenuSavesAndCopies()
    {
        XServer x;
        QVERIFY2(x.running(), "Xvfb did not start");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = writePatternProgram(dir.path());

        StartedProgram program(GLYPHBROWSER, {file}, x.environment(), dir.path());
        QVERIFY(program.waitForStarted());
        QVERIFY2(!x.focusWindow("Glyphbrowser").isEmpty(), "the main window did not appear");

        // The large icon, found by its pixels once the window has painted.
        const QImage icon = asImage(pattern(32));
        QPoint at(-1, -1);
        QVERIFY2(waitUntil([&] { return (at = find(x.screenshot(), icon)).x() >= 0; }),
                 "the 32 x 32 icon is not on the screen");
        const QPoint centre = at + QPoint(16, 16);

        // Save as Icon by its access key.
        QVERIFY2(openContextMenu(x, centre), "the context menu did not open at the pointer");
        x.run("xdotool", {"key", "i"});
        QVERIFY2(saveAs(x, "saved-icon"), "the save dialog did not open for the icon");
        const QString ico = dir.filePath("saved-icon.ico");
        QVERIFY2(waitUntil([&] { return sizeOf(ico) == 766; }),
                 "saved-icon.ico was not written whole");

        // Save as Bitmap by the arrow keys: Copy, then (over the separator) Save as Bitmap.
        QVERIFY2(openContextMenu(x, centre), "the context menu did not open again");
        x.run("xdotool", {"key", "Down", "Down", "Return"});
        QVERIFY2(saveAs(x, "saved-bitmap"), "the save dialog did not open for the bitmap");
        const QString bmp = dir.filePath("saved-bitmap.bmp");
        QVERIFY2(waitUntil([&] { return sizeOf(bmp) == 3126; }),
                 "saved-bitmap.bmp was not written whole");

        // Copy by its access key; the clipboard is read while the program holds it.
        QVERIFY2(openContextMenu(x, centre), "the context menu did not open for Copy");
        x.run("xdotool", {"key", "c"});
        QImage clipboard;
        QVERIFY2(waitUntil([&] {
                     int status = -1;
                     const QByteArray png = x.run(
                         "xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, &status);
                     clipboard = QImage::fromData(png, "PNG");
                     return status == 0 && clipboard.size() == QSize(32, 32);
                 }),
                 "no 32 x 32 image on the clipboard");
        QCOMPARE(clipboard.convertToFormat(QImage::Format_RGB32), icon);

        // The files, from outside: the bitmap's pixels are the icon's; the icon file holds one
        // 16-colour 32 x 32 image whose pixels follow the pattern (one palette index per colour)
        // and are all opaque.
        const QImage fromBmp(bmp);
        QCOMPARE(fromBmp.convertToFormat(QImage::Format_RGB32), icon);
        QFile icoFile(ico);
        QVERIFY(icoFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = icoFile.readAll();
        QCOMPARE(bytes.left(10), QByteArray("\0\0\1\0\1\0\x20\x20\x10\0", 10));
        const int pixels = 6 + 16 + 40 + 64; // header, entry, info header, palette
        QHash<QRgb, int> indexOf;
        for (int y = 0; y < 32; ++y)
            for (int x0 = 0; x0 < 32; ++x0) {
                const uint8_t pair = uint8_t(bytes.at(pixels + (31 - y) * 16 + x0 / 2));
                const int index = x0 % 2 ? pair & 0x0F : pair >> 4;
                const QRgb colour = icon.pixel(x0, y);
                QCOMPARE(indexOf.value(colour, index), index);
                indexOf.insert(colour, index);
            }
        QCOMPARE(bytes.mid(pixels + 512), QByteArray(128, '\0'));

        // File > Exit from the keyboard.
        QVERIFY(!x.focusWindow("Glyphbrowser").isEmpty());
        x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
        QVERIFY2(waitUntil([&] { return popupAt(x).x() >= 0; }),
                 "Alt+F did not open the File menu");
        x.run("xdotool", {"key", "--clearmodifiers", "x"});
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(program.exitCode() == 0, errors.right(4000).constData());
    }
};

QTEST_GUILESS_MAIN(ExportE2ETest)
#include "ExportE2ETest.moc"
