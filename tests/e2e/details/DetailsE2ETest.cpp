// The real program under Xvfb with openbox, driven from the keyboard: File > Save as PNG (Alt+F,
// P), Save the original icon (Alt+F, O) and the icon's details (Alt+F, D; Enter; a double click)
// on a file whose icon holds PNG and bitmap images of 1 to 32 bits. What the program writes is
// compared byte for byte with what glyphbrowser-extract writes for the same icon; the details
// window's texts are read through the accessibility bus, as a screen reader reads them, and its
// pictures found on the screen. Dragging an icon out of either view onto a window of another
// program drops a PNG file of the icon's largest image there, as a file and as image data; dropped
// back onto the program's own window it loads nothing.

#include "forms/details/ImageRowText.h"
#include "platform/vcl/QtTranslations.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "tests/support/files/Files.h"
#include "tests/support/forms/DetailsFixture.h"
#include "tests/support/x11/ScreenPattern.h"
#include "tests/support/x11/StartedProgram.h"
#include "tests/support/x11/XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace {

using files::contents;

using screen_pattern::asImage;
using screen_pattern::find;

const QString kProgramClass = QStringLiteral("glyphbrowser");

bool popupOpen(const XServer& x)
{
    return x.popupOpen(kProgramClass);
}

// Whether a visible window has exactly this title.
bool windowShown(const XServer& x, const QString& title)
{
    return !x.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"})
                .trimmed()
                .isEmpty();
}

// What glyphbrowser-extract writes with `option` (--png-all, --ico) for icon `icon` of `file`:
// its output file `name`.
QByteArray toolOutput(const QString& option, const QString& file, int icon, const QString& name)
{
    QTemporaryDir out;
    QProcess tool;
    tool.start(EXTRACT_TOOL, {option, out.path(), "--icon", QString::number(icon), file});
    if (!tool.waitForFinished(20000))
        return {};
    return contents(QDir(out.path()).filePath(name));
}

// Presses the pointer's button at `from`, moves to `to` in steps, as a hand does, and lets go.
void dragPointer(const XServer& x, QPoint from, QPoint to)
{
    x.run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    QThread::msleep(150);
    x.run("xdotool", {"mousedown", "1"});
    QThread::msleep(150);
    for (int step = 1; step <= 12; ++step) {
        const QPoint at = from + (to - from) * step / 12;
        x.run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(80);
    }
    x.run("xdotool", {"mousemove", QString::number(to.x() + 2), QString::number(to.y() + 2)});
    QThread::msleep(300);
    x.run("xdotool", {"mouseup", "1"});
}

} // namespace

class DetailsE2ETest : public QObject {
    Q_OBJECT

private:
    QString saveTitle_;

    // Types the name into the save dialog once it has the focus, and confirms it.
    bool saveAs(const XServer& x, const QString& name)
    {
        if (x.focusWindow(saveTitle_).isEmpty()) {
            qWarning("no save dialog titled \"%s\"", qPrintable(saveTitle_));
            return false;
        }
        x.run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
        x.run("xdotool", {"type", "--delay", "30", name});
        x.run("xdotool", {"key", "Return"});
        return waitUntil([&] { return !windowShown(x, saveTitle_); });
    }

    // Alt+F in the main window, then the item's access key.
    static bool fileCommand(const XServer& x, const char* accessKey)
    {
        if (x.focusWindow(QStringLiteral("Glyphbrowser")).isEmpty())
            return false;
        x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
        if (!waitUntil([&] { return popupOpen(x); }, 10000))
            return false;
        x.run("xdotool", {"key", accessKey});
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(glyph::installQtTranslations());
        saveTitle_ = QCoreApplication::translate("QFileDialog", "Save As");
        QVERIFY(saveTitle_ != QLatin1String("Save As"));
    }

    void commandsFromTheKeyboard()
    {
        XServer x(true);
        QVERIFY2(x.running(), "Xvfb or openbox did not start");
        glyph::AccessibilityBus a11y;
        QVERIFY2(a11y.running(), "the session bus did not start");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = QFile::decodeName(details_fixture::write(dir.path()));

        StartedProgram program(GLYPHBROWSER, {file}, a11y.environmentFor(x.environment()),
                               dir.path());
        QVERIFY(program.waitForStarted());
        QVERIFY2(!x.focusWindow("Glyphbrowser").isEmpty(), "the main window did not appear");

        // Icon 1 in the large view, selected with a click; everything else from the keyboard.
        const QImage large = asImage(screen_pattern::pattern(32));
        QPoint at(-1, -1);
        QVERIFY2(waitUntil([&] { return (at = find(x.screenshot(), large)).x() >= 0; }),
                 "icon 1 is not on the screen");
        const QPoint icon = at + QPoint(16, 16);
        x.run("xdotool",
              {"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"});
        QThread::msleep(300);

        // Save as PNG: the largest image, as --png-all writes it.
        QVERIFY2(fileCommand(x, "p"), "Alt+F did not open the File menu");
        QVERIFY(saveAs(x, "largest"));
        const QByteArray png = toolOutput("--png-all", file, 1, "1-256x256-32.png");
        QVERIFY(png.startsWith("\x89PNG"));
        QVERIFY2(waitUntil([&] { return contents(dir.filePath("largest.png")) == png; }),
                 "largest.png is not the tool's 1-256x256-32.png");

        // Save the original icon: the group as stored, as --ico writes it.
        QVERIFY2(fileCommand(x, "o"), "Alt+F did not open the File menu");
        QVERIFY(saveAs(x, "original"));
        const QByteArray ico = toolOutput("--ico", file, 1, "1.ico");
        QVERIFY(ico.startsWith(QByteArray("\0\0\1\0\x0A\0", 6)));
        QVERIFY2(waitUntil([&] { return contents(dir.filePath("original.ico")) == ico; }),
                 "original.ico is not the tool's 1.ico");

        // The details window: every image's texts, read as a screen reader reads them.
        const QString detailsTitle = QStringLiteral("アイコンの詳細 - icons-1");
        QVERIFY2(fileCommand(x, "d"), "Alt+F did not open the File menu");
        QVERIFY2(!x.focusWindow(detailsTitle).isEmpty(), "the details window did not open");
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        const auto images = details_fixture::firstIcon();
        QStringList expected = {
            QStringLiteral("icons.exe のアイコン 1 (グループ #1): 10 個のイメージ"),
            QStringLiteral("128 × 128 に縮小して表示"), QStringLiteral("PNG"),
            QStringLiteral("ビットマップ"),
            QStringLiteral("表示できません: 対応していない画像形式です")};
        for (size_t i = 0; i < images.size(); ++i) {
            expected << QString::number(i + 1)
                     << japanese.toString(details_fixture::storedBytes(images[i]));
            if (!images[i].raw)
                expected << QStringLiteral("%1 × %2")
                                .arg(images[i].pixels.width)
                                .arg(images[i].pixels.height)
                         << QStringLiteral("%1 ビット").arg(images[i].png ? 32 : images[i].bpp);
        }
        QStringList names;
        QStringList missing;
        const bool listed = waitUntil([&] {
            names = a11y.names();
            missing.clear();
            for (const QString& text : expected)
                if (!names.contains(text))
                    missing << text;
            return missing.isEmpty();
        });
        QVERIFY2(listed, qPrintable("not in the details window: " + missing.join(" | ")));
        // Which images the views use: the 32 x 32 x 32 bitmap and the 16 x 16 x 4 one.
        QCOMPARE(names.count(QStringLiteral("32 × 32")), 4); // three 32 x 32 images and the view
        QCOMPARE(names.count(QStringLiteral("16 × 16")), 3); // two 16 x 16 images and the view

        // Each image that fits is drawn at its own size: the 64 px PNG and the 32 px bitmap.
        const QImage screen = x.screenshot();
        QVERIFY2(find(screen, asImage(screen_pattern::pattern(64))).x() >= 0,
                 "the 64 px image is not drawn whole");
        // The picture of the window with its frame, for the documentation.
        const QString detailsId = x.focusWindow(detailsTitle);
        const QRect client = xwininfoGeometry(x.run("xwininfo", {"-id", detailsId}));
        const QList<QByteArray> extents =
            x.run("xprop", {"-id", detailsId, "_NET_FRAME_EXTENTS"}).split('=').value(1).split(',');
        QCOMPARE(extents.size(), 4); // left, right, top, bottom
        const QRect frame =
            client.adjusted(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(),
                            extents[1].trimmed().toInt(), extents[3].trimmed().toInt());
        QVERIFY(client.isValid() && frame.contains(client));
        QVERIFY(screen.copy(frame).save(QStringLiteral(SCREENSHOT_DIR "/details-window.png")));

        // The 64 px PNG (row 8) saved from the window, as --png-all writes it.
        for (int row = 1; row < 8; ++row)
            x.run("xdotool", {"key", "Down"});
        x.run("xdotool", {"key", "--clearmodifiers", "alt+s"});
        QVERIFY(saveAs(x, "from-details"));
        const QByteArray image8 = toolOutput("--png-all", file, 1, "1-64x64-32.png");
        QVERIFY(image8.startsWith("\x89PNG"));
        QVERIFY2(waitUntil([&] { return contents(dir.filePath("from-details.png")) == image8; }),
                 "from-details.png is not the tool's 1-64x64-32.png");

        // Escape closes it; Enter on the icon opens it again, and so does a double click.
        QVERIFY(!x.focusWindow(detailsTitle).isEmpty());
        x.run("xdotool", {"key", "Escape"});
        QVERIFY2(waitUntil([&] { return !windowShown(x, detailsTitle); }),
                 "Escape did not close the details");
        QVERIFY(!x.focusWindow("Glyphbrowser").isEmpty());
        x.run("xdotool", {"key", "Return"});
        QVERIFY2(!x.focusWindow(detailsTitle).isEmpty(), "Enter did not open the details");
        x.run("xdotool", {"key", "Escape"});
        QVERIFY(waitUntil([&] { return !windowShown(x, detailsTitle); }));
        x.run("xdotool", {"mousemove", QString::number(icon.x()), QString::number(icon.y()),
                          "click", "--repeat", "2", "--delay", "80", "1"});
        QVERIFY2(!x.focusWindow(detailsTitle).isEmpty(), "a double click did not open the details");
        x.run("xdotool", {"key", "Escape"});
        QVERIFY(waitUntil([&] { return !windowShown(x, detailsTitle); }));

        // Nothing else was written; File > Exit ends the program.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 QStringList({"from-details.png", "icons.exe", "largest.png", "original.ico"}));
        QVERIFY(fileCommand(x, "x"));
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().right(4000).constData());
    }

    void dragOut()
    {
        XServer x(true);
        QVERIFY2(x.running(), "Xvfb or openbox did not start");
        QTemporaryDir dir, drops;
        QVERIFY(dir.isValid() && drops.isValid());
        const QString file = QFile::decodeName(details_fixture::write(dir.path()));

        StartedProgram program(GLYPHBROWSER, {file}, x.environment(), dir.path());
        QVERIFY(program.waitForStarted());
        QVERIFY2(!x.focusWindow("Glyphbrowser").isEmpty(), "the main window did not appear");
        StartedProgram target(DROP_TARGET, {drops.path()}, x.environment(), drops.path());
        QVERIFY(target.waitForStarted());
        const QString targetId = x.focusWindow(QStringLiteral("drop target"));
        QVERIFY2(!targetId.isEmpty(), "the drop target did not appear");
        // Beside the main window (600 x 400, centred), not under it.
        x.run("xdotool", {"windowmove", "--sync", targetId, "0", "0"});
        QRect targetAt;
        QVERIFY(waitUntil([&] {
            targetAt = xwininfoGeometry(x.run("xwininfo", {"-id", targetId}));
            return targetAt.isValid() && targetAt.right() < 200;
        }));

        // Icon 1 from the large view, icon 2 from the small view (their 32 and 16 px pictures).
        struct Drag {
            QImage picture;
            int icon;
            QString pngAll; // the tool's file for the icon's largest image
        };
        const Drag dragsOut[] = {{asImage(screen_pattern::pattern(32)), 1, "1-256x256-32.png"},
                                 {asImage(details_fixture::mirrored(16)), 2, "2-32x32-32.png"}};
        QPoint firstAt(-1, -1);
        int dropped = 0;
        QByteArray said; // what the target printed
        const auto targetSays = [&](const QByteArray& line) {
            target.waitForReadyRead(100);
            said += target.readAllStandardOutput();
            return said.contains(line + '\n');
        };
        QString dragFolder;
        // Icon 2 in the large view, which no drag selects (a selected icon is drawn tinted).
        const QImage secondLarge = asImage(details_fixture::mirrored(32));
        QPoint secondAt(-1, -1);
        QVERIFY(waitUntil([&] { return (secondAt = find(x.screenshot(), secondLarge)).x() >= 0; }));
        for (const Drag& drag : dragsOut) {
            QPoint at(-1, -1);
            QVERIFY2(waitUntil([&] { return (at = find(x.screenshot(), drag.picture)).x() >= 0; }),
                     "the icon to drag is not on the screen");
            if (drag.icon == 1)
                firstAt = at;
            dragPointer(x, at + QPoint(drag.picture.width() / 2, drag.picture.height() / 2),
                        targetAt.center());
            ++dropped;
            QVERIFY2(
                waitUntil([&] { return targetSays("dropped " + QByteArray::number(dropped)); }),
                qPrintable(QString("drop %1 did not arrive: ").arg(dropped) + said));
            const QDir got(drops.filePath(QString::number(dropped)));
            const QByteArray expected = toolOutput("--png-all", file, drag.icon, drag.pngAll);
            QVERIFY(expected.startsWith("\x89PNG"));
            // As a file, named after the file and the icon, and as image data; copied, never moved.
            const QStringList urls =
                QString::fromUtf8(contents(got.filePath("urls.txt"))).split('\n');
            QCOMPARE(urls.size(), 1);
            QVERIFY2(urls.first().startsWith("file:///"), qPrintable(urls.first()));
            const QFileInfo dragged(QUrl(urls.first()).toLocalFile());
            QCOMPARE(dragged.fileName(), QString("icons-%1.png").arg(drag.icon));
            dragFolder = dragged.dir().absolutePath();
            QCOMPARE(contents(got.filePath("file")), expected);
            QCOMPARE(contents(got.filePath("data.png")), expected);
            QCOMPARE(contents(got.filePath("actions.txt")), QByteArray("copy"));
        }

        // Dropped back onto the program's own window (its file list): nothing is loaded, the views
        // keep their icons where they were.
        const QRect main =
            xwininfoGeometry(x.run("xwininfo", {"-id", x.focusWindow("Glyphbrowser")}));
        dragPointer(x, firstAt + QPoint(16, 16), main.topLeft() + QPoint(60, 150));
        QThread::msleep(1000);
        QCOMPARE(find(x.screenshot(), secondLarge), secondAt);
        QCOMPARE(QDir(drops.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), dropped);
        QVERIFY(!targetSays("dropped " + QByteArray::number(dropped + 1)));

        // The dragged files live while the program runs, and go with it.
        QVERIFY(QFileInfo(dragFolder).isDir());
        QVERIFY(!x.focusWindow("Glyphbrowser").isEmpty());
        x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
        QVERIFY(waitUntil([&] { return popupOpen(x); }, 10000));
        x.run("xdotool", {"key", "x"});
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!QFileInfo::exists(QFileInfo(dragFolder).absolutePath()), qPrintable(dragFolder));
    }
};

QTEST_GUILESS_MAIN(DetailsE2ETest)
#include "DetailsE2ETest.moc"
