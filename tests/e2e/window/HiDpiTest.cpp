// The real program on the X11 platform under a window manager, with Qt scaling the window by 1,
// 1.5 and 2 (QT_SCALE_FACTOR): icon 1 of a file whose group holds flat-coloured 16, 32, 48 and
// 64 px images shows, in each view, the image chosen for the view's size in device pixels; the
// icon saved as a bitmap and as an icon from each view is the same file at every scale.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/ScaleFixture.h"
#include "tests/support/x11/StartedProgram.h"
#include "tests/support/x11/XServer.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using fixture::scale::colourOf;

bool near(QRgb a, uint32_t b)
{
    return std::abs(qRed(a) - int(b >> 16 & 0xFF)) <= 2
           && std::abs(qGreen(a) - int(b >> 8 & 0xFF)) <= 2
           && std::abs(qBlue(a) - int(b & 0xFF)) <= 2;
}

// Where the pixels of one image's colour stand on the screen, and how many there are.
struct Seen {
    QRect box;
    int count = 0;
};

QMap<int, Seen> coloursOnScreen(const QImage& screen)
{
    QMap<int, Seen> seen;
    for (int size : fixture::scale::kSizes)
        seen[size] = {};
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            for (int size : fixture::scale::kSizes)
                if (near(line[x], colourOf(size))) {
                    Seen& s = seen[size];
                    s.box |= QRect(x, y, 1, 1);
                    ++s.count;
                }
    }
    return seen;
}

// The program's save dialog, given the input focus: its one visible managed window besides the
// main window. False when none appeared.
bool focusSaveDialog(const XServer& x)
{
    return x.focusDialog(QStringLiteral("glyphbrowser"), QStringLiteral("Glyphbrowser"))
        .has_value();
}

// The screen cut to what differs from its bare background (the window with its frame).
QImage windowPicture(const QImage& screen)
{
    const QRgb background = screen.pixel(0, 0);
    QRect box;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            if (line[x] != background)
                box |= QRect(x, y, 1, 1);
    }
    return box.isEmpty() ? screen : screen.copy(box);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT

    // Right-clicks at the point, picks a command of the context menu by its keys and saves under
    // `name` in the program's folder; the file's bytes once it is whole, else empty.
    static QByteArray save(const XServer& x, QPoint at, const QStringList& keys,
                           const QString& path, int size)
    {
        QFile::remove(path);
        x.run("xdotool",
              {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
        if (!waitUntil([&] { return x.popupOpen(QStringLiteral("glyphbrowser")); }, 10000)) {
            qWarning("the context menu did not open");
            return {};
        }
        x.run("xdotool", QStringList{"key"} + keys);
        if (!focusSaveDialog(x)) {
            qWarning("the save dialog did not open");
            return {};
        }
        x.run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
        x.run("xdotool", {"type", "--delay", "30", QFileInfo(path).fileName()});
        x.run("xdotool", {"key", "Return"});
        if (!waitUntil([&] { return QFileInfo(path).size() == size; })) {
            qWarning("%s was not written whole", qPrintable(path));
            return {};
        }
        return bytesOf(path);
    }

private slots:
    void viewsDrawTheImagesOfTheirPixelsAndSavesStayTheSame()
    {
        XServer x(true, QSize(2048, 1536));
        QVERIFY2(x.running(), "Xvfb with openbox did not start");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("four-sizes.exe");
        fixture::writeFile(file.toStdString(), fixture::scale::fourSizesPe());

        struct Scale {
            const char* factor;
            int largePixels, largeSource; // the large view's 32 points
            int smallPixels, smallSource; // the small view's 16 points
        };
        // At 1.5 the small view wants 24 px: no such image, so the nearest larger, 32 px.
        const Scale scales[] = {
            {"1", 32, 32, 16, 16}, {"1.5", 48, 48, 24, 32}, {"2", 64, 64, 32, 32}};
        QMap<QString, QByteArray> savedAtOne;
        for (const Scale& scale : scales) {
            const QString factor = QString::fromLatin1(scale.factor);
            QProcessEnvironment env = x.environment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
            StartedProgram program(GLYPHBROWSER, {file}, env, dir.path());
            QVERIFY(program.waitForStarted());
            QVERIFY2(!x.focusWindow("Glyphbrowser").isEmpty(), "the main window did not appear");

            // The pixels of each view's icon 1, by their colour: whole squares of the wanted
            // pixels, from the chosen image and from no other.
            QImage screen;
            QMap<int, Seen> seen;
            const bool drawn = waitUntil([&] {
                screen = x.screenshot();
                seen = coloursOnScreen(screen);
                return seen[scale.largeSource].count > 0 && seen[scale.smallSource].count > 0;
            });
            const QString where = QStringLiteral("at scale %1").arg(factor);
            QVERIFY2(drawn, qPrintable("icon 1 is not on the screen " + where));
            QTest::qWait(500); // the last paint
            screen = x.screenshot();
            seen = coloursOnScreen(screen);
            for (int size : fixture::scale::kSizes) {
                const Seen& s = seen[size];
                const QString what =
                    QStringLiteral("the %1 px image %2: %3 pixels in %4 x %5 at %6,%7")
                        .arg(size)
                        .arg(where)
                        .arg(s.count)
                        .arg(s.box.width())
                        .arg(s.box.height())
                        .arg(s.box.x())
                        .arg(s.box.y());
                if (size != scale.largeSource && size != scale.smallSource) {
                    QVERIFY2(s.count == 0, qPrintable(what));
                    continue;
                }
                const int pixels =
                    size == scale.largeSource ? scale.largePixels : scale.smallPixels;
                // A square of the wanted pixels; at 1.5 an edge may fall between device pixels.
                QVERIFY2(qAbs(s.box.width() - pixels) <= 1 && qAbs(s.box.height() - pixels) <= 1,
                         qPrintable(what));
                QVERIFY2(s.count >= (pixels - 2) * (pixels - 2) && s.count <= pixels * pixels,
                         qPrintable(what));
            }
            const QRect large = seen[scale.largeSource].box, small = seen[scale.smallSource].box;
            QVERIFY2(small.left() > large.right(),
                     "the small-icon view stands right of the large-icon view");
            if (factor == QLatin1String("2"))
                windowPicture(screen).save(QStringLiteral(SCREENSHOT_DIR "/main-window-200.png"));

            // The commands give the 32 x 32 and 16 x 16 files of today at every scale.
            const struct {
                const char* name;
                QPoint at;
                QStringList keys;
                int size;
            } saves[] = {{"large.ico", large.center(), {"i"}, 766},
                         {"large.bmp", large.center(), {"Down", "Down", "Return"}, 3126},
                         {"small.ico", small.center(), {"i"}, 318},
                         {"small.bmp", small.center(), {"Down", "Down", "Return"}, 822}};
            for (const auto& s : saves) {
                const QByteArray bytes = save(x, s.at, s.keys, dir.filePath(s.name), s.size);
                QVERIFY2(!bytes.isEmpty(), qPrintable(QStringLiteral("%1 %2").arg(s.name, where)));
                if (factor == QLatin1String("1"))
                    savedAtOne[s.name] = bytes;
                else
                    QVERIFY2(bytes == savedAtOne[s.name],
                             qPrintable(
                                 QStringLiteral("%1 %2 differs from scale 1").arg(s.name, where)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(HiDpiTest)
#include "HiDpiTest.moc"
