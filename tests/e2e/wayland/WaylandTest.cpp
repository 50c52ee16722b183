// The real program on Qt's Wayland platform, under a headless compositor (sway) with no X display:
// a file named on the command line shows its icons at both sizes and its count in the status line
// (read through the accessibility bus, as a screen reader reads it); Ctrl+C puts the icon on the
// Wayland clipboard as a BMP; the About box opens as the main window's child and closes with
// Enter; a close that the compositor sends to the main window while the About box is open is
// refused, as on X11; once the box is closed the same close ends the program with status 0 and
// nothing on standard error.

#include "tests/e2e/wayland/Compositor.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/ScreenPattern.h"
#include "tests/support/x11/StartedProgram.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

using glyph::Compositor;
using glyph::CompositorWindow;
using screen_pattern::asImage;
using screen_pattern::pattern;

const QString kAppId = QStringLiteral("io.github.glyphbrowser.Glyphbrowser");
const QString kMainTitle = QStringLiteral("Glyphbrowser");
const QString kAboutTitle = QStringLiteral("バージョン情報");

// The program's window titled `title`, if the compositor lists it.
std::optional<CompositorWindow> windowTitled(const Compositor& compositor, const QString& title)
{
    for (const CompositorWindow& window : compositor.windows())
        if (window.appId == kAppId && window.title == title)
            return window;
    return std::nullopt;
}

std::optional<CompositorWindow> waitForWindow(const Compositor& compositor, const QString& title)
{
    std::optional<CompositorWindow> found;
    (void)QTest::qWaitFor([&] { return (found = windowTitled(compositor, title)).has_value(); },
                          20000);
    return found;
}

// The PE file of two icons: the first in pictures that only it can draw, at 32 and 16 pixels.
QString writeFixture(const QTemporaryDir& dir)
{
    fixture::Image large, small, other;
    large.pixels = pattern(32);
    small.pixels = pattern(16);
    other.pixels = fixture::Pixels::filled(32, 32, 0xFF808080);
    const QString file = dir.filePath(QStringLiteral("pattern.exe"));
    fixture::writeFile(file.toStdString(),
                       fixture::buildPe({fixture::Group{uint16_t(1), {large, small}},
                                         fixture::Group{uint16_t(2), {other}}})
                           .bytes);
    return file;
}

} // namespace

class WaylandTest : public QObject {
    Q_OBJECT

private slots:
    void loadCopyAboutAndCloseWhileModal()
    {
        Compositor compositor;
        QVERIFY2(compositor.running(), compositor.log().constData());
        glyph::AccessibilityBus bus;
        QVERIFY2(bus.running(), "dbus-daemon did not start");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = writeFixture(dir);

        StartedProgram program(GLYPHBROWSER, {file}, bus.environmentFor(compositor.environment()),
                               dir.path());
        QVERIFY(program.waitForStarted());

        // The main window, under the program's app id (the menu entry's name).
        const auto main = waitForWindow(compositor, kMainTitle);
        QVERIFY2(main, "the main window did not appear");

        // The status line: the count and the file's name.
        const QString status = QStringLiteral("\u30002個のアイコン pattern.exe");
        QStringList names;
        QVERIFY2(
            QTest::qWaitFor([&] { return (names = bus.names()).contains(status); }, 20000),
            qPrintable(
                QStringLiteral("no status line \"%1\" among: %2").arg(status, names.join(" | "))));

        // Icon 1 at both sizes, once the window has painted.
        QPoint at32(-1, -1), at16(-1, -1);
        (void)QTest::qWaitFor(
            [&] {
                const QImage screen = compositor.screenshot();
                at32 = screen_pattern::find(screen, asImage(pattern(32)));
                at16 = screen_pattern::find(screen, asImage(pattern(16)));
                return at32.x() >= 0 && at16.x() >= 0;
            },
            20000);
        QVERIFY2(at32.x() >= 0, "the 32 x 32 icon is not on the screen");
        QVERIFY2(at16.x() >= 0, "the 16 x 16 icon is not on the screen");
        QVERIFY2(at16.x() > at32.x(), "the small-icon view stands right of the large-icon view");

        // The focus starts in the drive box; four Tabs reach the large-icon view, whose first
        // arrow key selects icon 1; Ctrl+C copies it. The clipboard is read while the program
        // holds it.
        QVERIFY(compositor.keys(
            {"-k", "Tab", "-k", "Tab", "-k", "Tab", "-k", "Tab", "-s", "200", "-k", "Down"}));
        QVERIFY(compositor.keys({"-M", "ctrl", "c", "-m", "ctrl"}));
        QByteArray bmp;
        (void)QTest::qWaitFor(
            [&] {
                bmp = compositor.run(QStringLiteral("wl-paste"),
                                     {"--no-newline", "--type", "image/bmp"});
                return bmp.size() == 3126;
            },
            20000);
        QCOMPARE(bmp.size(), 3126);
        QCOMPARE(QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32),
                 asImage(pattern(32)));

        // Help > About: the box comes up over the main window and takes the focus.
        QVERIFY(compositor.keys({"-M", "alt", "h", "-m", "alt", "-s", "500", "a"}));
        QVERIFY2(waitForWindow(compositor, kAboutTitle), "the About box did not appear");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto about = windowTitled(compositor, kAboutTitle);
                         return about && about->focused;
                     },
                     10000),
                 "the About box did not take the focus");

        // The compositor closes the main window while the box is open: refused, both stay.
        QVERIFY(compositor.closeWindow(main->id));
        QTest::qWait(2000);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY2(windowTitled(compositor, kMainTitle),
                 "the main window went while the About box was open");
        QVERIFY2(windowTitled(compositor, kAboutTitle), "the About box went");

        // Enter (OK) closes the box; the main window stays.
        QVERIFY(compositor.keys({"-k", "Return"}));
        QVERIFY2(QTest::qWaitFor([&] { return !windowTitled(compositor, kAboutTitle); }, 10000),
                 "Enter did not close the About box");
        QVERIFY(windowTitled(compositor, kMainTitle));

        // Now the compositor's close ends the program.
        QVERIFY(compositor.closeWindow(main->id));
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }

    // The protocol itself: the About box's toplevel names the main window's as its parent.
    void aboutBoxIsTheMainWindowsChild()
    {
        Compositor compositor;
        QVERIFY2(compositor.running(), compositor.log().constData());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = compositor.environment();
        env.insert(QStringLiteral("WAYLAND_DEBUG"),
                   QStringLiteral("client")); // the requests, on stderr
        StartedProgram program(GLYPHBROWSER, {writeFixture(dir)}, env, dir.path());
        QVERIFY(program.waitForStarted());
        const auto main = waitForWindow(compositor, kMainTitle);
        QVERIFY2(main, "the main window did not appear");
        QVERIFY(compositor.keys({"-M", "alt", "h", "-m", "alt", "-s", "500", "a"}));
        QVERIFY2(waitForWindow(compositor, kAboutTitle), "the About box did not appear");
        QVERIFY(compositor.keys({"-k", "Return"}));
        QVERIFY(QTest::qWaitFor([&] { return !windowTitled(compositor, kAboutTitle); }, 10000));
        QVERIFY(compositor.closeWindow(main->id));
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitCode(), 0);

        // Which toplevel got which title, and the parent the About box's toplevel was given.
        const QString log = QString::fromUtf8(program.readAllStandardError());
        auto toplevelTitled = [&](const QString& title) {
            const QRegularExpression re(
                QStringLiteral(R"(-> (xdg_toplevel@\d+)\.set_title\("%1"\))")
                    .arg(QRegularExpression::escape(title)));
            return re.match(log).captured(1);
        };
        const QString mainToplevel = toplevelTitled(kMainTitle);
        const QString aboutToplevel = toplevelTitled(kAboutTitle);
        QVERIFY2(!mainToplevel.isEmpty() && !aboutToplevel.isEmpty(),
                 "no titles in the protocol log");
        const QRegularExpression parent(QRegularExpression::escape(aboutToplevel)
                                        + QStringLiteral(R"(\.set_parent\((xdg_toplevel@\d+)\))"));
        QCOMPARE(parent.match(log).captured(1), mainToplevel);
    }
};

QTEST_GUILESS_MAIN(WaylandTest)
#include "WaylandTest.moc"
