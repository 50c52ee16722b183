// The real program on the X11 platform: the first icon of a file named on the command line shows
// at 32 x 32 in the large-icon view and at 16 x 16 in the small-icon view, and File > Exit from
// the keyboard ends the program with status 0.

#include "XServer.h"
#include "tests/fixtures/IconFixtureBuilder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Colours no widget draws: the pattern can only come from the icon.
constexpr uint32_t kColourA = 0xFF13579B;
constexpr uint32_t kColourB = 0xFFFDB975;
constexpr uint32_t kColourC = 0xFF2BD04E;

// A pattern of 4 x 4 (large) or 2 x 2 (small) tiles in three colours, with no symmetry, so that a
// match proves the picture is whole and the right way up.
fixture::Pixels pattern(int size)
{
    fixture::Pixels p = fixture::Pixels::filled(size, size, kColourA);
    const int tile = size / 8;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int tx = x / tile, ty = y / tile;
            if ((tx * 3 + ty * 5) % 7 == 0)
                p.set(x, y, kColourB);
            else if (tx > ty && (tx + ty) % 3 == 1)
                p.set(x, y, kColourC);
        }
    return p;
}

// Where the pattern stands in the screenshot, or (-1, -1).
QPoint find(const QImage& screen, const fixture::Pixels& p)
{
    const QRgb first = p.at(0, 0) | 0xFF000000u;
    for (int y = 0; y + p.height <= screen.height(); ++y)
        for (int x = 0; x + p.width <= screen.width(); ++x) {
            if (screen.pixel(x, y) != first)
                continue;
            bool all = true;
            for (int j = 0; j < p.height && all; ++j)
                for (int i = 0; i < p.width && all; ++i)
                    all = screen.pixel(x + i, y + j) == (p.at(i, j) | 0xFF000000u);
            if (all)
                return {x, y};
        }
    return {-1, -1};
}

} // namespace

class ScreenTest : public QObject {
    Q_OBJECT

private slots:
    void firstIconShowsAtBothSizesAndExitEndsTheProgram()
    {
        XServer x;
        QVERIFY2(x.running(), "Xvfb did not start");
        QTemporaryDir dir;
        fixture::Image large, small, other;
        large.pixels = pattern(32);
        small.pixels = pattern(16);
        other.pixels = fixture::Pixels::filled(32, 32, 0xFF808080);
        fixture::Group first{uint16_t(1), {large, small}};
        fixture::Group second{uint16_t(2), {other}};
        const QString file = dir.filePath("pattern.exe");
        fixture::writeFile(file.toStdString(), fixture::buildPe({first, second}).bytes);

        QProcess program;
        program.setProcessEnvironment(x.environment());
        program.setWorkingDirectory(dir.path());
        program.start(GLYPHBROWSER, {file});
        QVERIFY(program.waitForStarted());
        QVERIFY2(!x.focusWindow("Glyphbrowser").isEmpty(), "the main window did not appear");
        QTest::qWait(1500); // let it paint

        const QImage screen = x.screenshot();
        QVERIFY(!screen.isNull());
        screen.save(QStringLiteral(SCREENSHOT_DIR "/main-window.png"));
        const QPoint at32 = find(screen, pattern(32));
        const QPoint at16 = find(screen, pattern(16));
        QVERIFY2(at32.x() >= 0, "the 32 x 32 icon is not on the screen");
        QVERIFY2(at16.x() >= 0, "the 16 x 16 icon is not on the screen");
        QVERIFY2(at16.x() > at32.x(), "the small-icon view stands right of the large-icon view");

        x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
        QTest::qWait(500);
        x.run("xdotool", {"key", "--clearmodifiers", "x"});
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ScreenTest)
#include "ScreenTest.moc"
