// The real program on X11 under a window manager (openbox): the window manager's close of the main
// window (_NET_CLOSE_WINDOW, sent with wmctrl) while the About box is open is refused, as on
// Wayland (e2e_wayland); once the box is closed the same close ends the program with status 0.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/StartedProgram.h"
#include "tests/support/x11/XServer.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAboutTitle = QStringLiteral("バージョン情報");

// Whether the program shows a top-level window titled `title`.
bool shows(const XServer& x, const QString& title)
{
    for (const ProgramWindow& window : x.programWindows(QStringLiteral("glyphbrowser")))
        if (window.title == title)
            return true;
    return false;
}

} // namespace

class CloseWhileModalTest : public QObject {
    Q_OBJECT

private slots:
    void windowManagersCloseIsRefusedWhileTheAboutBoxIsOpen()
    {
        XServer x(true);
        QVERIFY2(x.running(), "Xvfb or openbox did not start");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        fixture::Image image;
        image.pixels = fixture::Pixels::filled(32, 32, 0xFF10A040);
        const QString file = dir.filePath(QStringLiteral("one.exe"));
        fixture::writeFile(file.toStdString(),
                           fixture::buildPe({fixture::Group{uint16_t(1), {image}}}).bytes);

        StartedProgram program(GLYPHBROWSER, {file}, x.environment(), dir.path());
        QVERIFY(program.waitForStarted());
        const QString main = x.focusWindow(QStringLiteral("Glyphbrowser"));
        QVERIFY2(!main.isEmpty(), "the main window did not appear");

        x.run("xdotool", {"key", "--clearmodifiers", "alt+h"});
        QTest::qWait(500);
        x.run("xdotool", {"key", "--clearmodifiers", "a"});
        QVERIFY2(waitUntil([&] { return shows(x, kAboutTitle); }), "the About box did not appear");

        int status = -1;
        x.run("wmctrl", {"-i", "-c", main}, &status);
        QCOMPARE(status, 0);
        QTest::qWait(2000);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY2(shows(x, QStringLiteral("Glyphbrowser")),
                 "the main window went while the About box was open");
        QVERIFY2(shows(x, kAboutTitle), "the About box went");

        x.run("xdotool", {"key", "--clearmodifiers", "Return"});
        QVERIFY2(waitUntil([&] { return !shows(x, kAboutTitle); }, 10000),
                 "Enter did not close the About box");
        x.run("wmctrl", {"-i", "-c", main}, &status);
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(CloseWhileModalTest)
#include "CloseWhileModalTest.moc"
