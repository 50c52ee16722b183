// The real program as an ordinary user, started in a folder it may enter but not list (mode
// 0711) with a file of that folder on the command line: the file browser's first reading fails,
// the error report comes up before the main window, and after OK the main window appears and
// the program goes on. Several runs, since the fault this guards against (a crash while the
// window shows its controls) struck in most runs, not all. CI runs as root: the program drops to
// `nobody`, and the test fails when it cannot.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/NobodyWorkspace.h"
#include "tests/support/x11/XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The visible top-level windows titled "Glyphbrowser", each as "dialog" or "normal".
QStringList windows(const XServer& x)
{
    QStringList kinds;
    const QList<QByteArray> ids =
        x.run("xdotool", {"search", "--onlyvisible", "--name", "^Glyphbrowser$"}).split('\n');
    for (const QByteArray& id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        const QByteArray type =
            x.run("xprop", {"-id", QString::fromLatin1(id.trimmed()), "_NET_WM_WINDOW_TYPE"});
        kinds << (type.contains("_NET_WM_WINDOW_TYPE_DIALOG") ? QStringLiteral("dialog")
                                                              : QStringLiteral("normal"));
    }
    return kinds;
}

QString windowId(const XServer& x)
{
    return QString::fromLatin1(
        x.run("xdotool", {"search", "--onlyvisible", "--name", "^Glyphbrowser$"})
            .split('\n')
            .first()
            .trimmed());
}

} // namespace

class StartupReportTest : public QObject {
    Q_OBJECT

private slots:
    void reportThenWindowInAFolderThatCannotBeListed()
    {
        QVERIFY2(::geteuid() == 0, "the test drops to nobody with setpriv and must run as root");
        fixture::NobodyWorkspace base;
        QVERIFY2(base.make(), "no user nobody or group nogroup, or the folders cannot be made");
        const QString program = base.install(GLYPHBROWSER, "glyphbrowser");
        QVERIFY(!program.isEmpty());
        fixture::Image image;
        image.pixels = fixture::Pixels::filled(32, 32, 0xFF2060A0);
        fixture::writeFile(base.filePath("locked/prog.exe").toStdString(),
                           fixture::buildPe({fixture::Group{uint16_t(1), {image}}}).bytes);
        QVERIFY(fixture::chmodPath(base.filePath("locked/prog.exe"), 0644));

        XServer x(true, QSize(1280, 1024));
        QVERIFY2(x.running(), "Xvfb with openbox did not start");
        bool ok = false;
        const QProcessEnvironment env = base.environment(x.environment(), ok);
        QVERIFY(ok);

        for (int run = 1; run <= 5; ++run) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(base.filePath("locked"));
            p.start(fixture::kAsNobody.front(),
                    fixture::kAsNobody.mid(1) + QStringList{program, "prog.exe"});
            QVERIFY(p.waitForStarted());

            // The report comes up alone: the main window is not on the screen yet.
            QVERIFY2(QTest::qWaitFor([&] { return !windows(x).isEmpty(); }, 20000),
                     qPrintable(QStringLiteral("run %1: no window appeared").arg(run)));
            QTest::qWait(300);
            QCOMPARE(windows(x), QStringList{"dialog"});
            x.run("xdotool", {"windowactivate", "--sync", windowId(x)});
            x.run("xdotool", {"key", "--clearmodifiers", "Return"});

            // Then the main window, and the program lives on.
            QVERIFY2(QTest::qWaitFor([&] { return windows(x) == QStringList{"normal"}; }, 20000),
                     qPrintable(QStringLiteral("run %1: the main window did not appear; process %2")
                                    .arg(run)
                                    .arg(p.state() == QProcess::Running ? "running" : "ended")));
            QTest::qWait(1500);
            QVERIFY2(
                p.state() == QProcess::Running,
                qPrintable(QStringLiteral("run %1: the program ended (status %2, %3)")
                               .arg(run)
                               .arg(p.exitCode())
                               .arg(p.exitStatus() == QProcess::CrashExit ? "crashed" : "exited")));

            // File > Exit ends it normally.
            x.run("xdotool", {"windowactivate", "--sync", windowId(x)});
            x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
            QTest::qWait(300);
            x.run("xdotool", {"key", "--clearmodifiers", "x"});
            QVERIFY2(p.waitForFinished(20000), "the program did not end");
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(StartupReportTest)
#include "StartupReportTest.moc"
