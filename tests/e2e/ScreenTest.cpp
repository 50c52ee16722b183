// The real program on the X11 platform: the first icon of a file named on the command line shows
// at 32 x 32 in the large-icon view and at 16 x 16 in the small-icon view, and File > Exit from
// the keyboard ends the program with status 0. The window's picture is kept as main-window.png
// (the README's and the AppStream screenshot: tests/e2e/main-window.png is a copy).

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/ScreenPattern.h"
#include "tests/support/x11/StartedProgram.h"
#include "tests/support/x11/XServer.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

namespace {

using screen_pattern::pattern;

// Where the pattern stands in the screenshot, or (-1, -1).
QPoint find(const QImage& screen, const fixture::Pixels& p)
{
    return screen_pattern::find(screen, screen_pattern::asImage(p));
}

// The window's place on the screen, from xdotool; empty when it cannot be read.
QRect geometry(const XServer& x, const QString& window)
{
    QHash<QString, int> values;
    const QByteArray shell =
        x.run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
    for (const QByteArray& line : shell.split('\n')) {
        const int equals = line.indexOf('=');
        bool ok = false;
        const int value = line.mid(equals + 1).trimmed().toInt(&ok);
        if (equals > 0 && ok)
            values.insert(QString::fromLatin1(line.left(equals)), value);
    }
    for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"}) {
        if (!values.contains(QLatin1String(key)))
            return {};
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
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

        StartedProgram program(GLYPHBROWSER, {file}, x.environment(), dir.path());
        QVERIFY(program.waitForStarted());
        const QString window = x.focusWindow("Glyphbrowser");
        QVERIFY2(!window.isEmpty(), "the main window did not appear");
        // Painted once both icons are on the screen; the checks below say which one is missing.
        QImage screen;
        QPoint at32, at16;
        waitUntil([&] {
            screen = x.screenshot();
            at32 = find(screen, pattern(32));
            at16 = find(screen, pattern(16));
            return at32.x() >= 0 && at16.x() >= 0;
        });
        QVERIFY(!screen.isNull());
        const QRect frame = geometry(x, window);
        QVERIFY2(!frame.isEmpty() && screen.rect().contains(frame),
                 "the window's geometry is unknown or off the screen");
        QVERIFY(screen.copy(frame).save(QStringLiteral(SCREENSHOT_DIR "/main-window.png")));
        QVERIFY2(at32.x() >= 0, "the 32 x 32 icon is not on the screen");
        QVERIFY2(at16.x() >= 0, "the 16 x 16 icon is not on the screen");
        QVERIFY2(at16.x() > at32.x(), "the small-icon view stands right of the large-icon view");

        x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
        QVERIFY2(waitUntil([&] { return x.popupOpen(QStringLiteral("glyphbrowser")); }),
                 "Alt+F did not open the File menu");
        x.run("xdotool", {"key", "--clearmodifiers", "x"});
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ScreenTest)
#include "ScreenTest.moc"
