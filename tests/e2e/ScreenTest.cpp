// The real program on the X11 platform: the first icon of a file named on the command line shows
// at 32 x 32 in the large-icon view and at 16 x 16 in the small-icon view, and File > Exit from
// the keyboard ends the program with status 0.

#include "ScreenPattern.h"
#include "XServer.h"
#include "tests/fixtures/IconFixtureBuilder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using screen_pattern::pattern;

// Where the pattern stands in the screenshot, or (-1, -1).
QPoint find(const QImage& screen, const fixture::Pixels& p)
{
    return screen_pattern::find(screen, screen_pattern::asImage(p));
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
