// Start-up as the user meets it: the command line's first argument is loaded when the window is
// first shown, and an exception that escapes start-up is reported and still ends with status 0.
// Started by an ordinary user in a folder that user may enter but not list, the report says so in
// Japanese and names the folder.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/NobodyWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class StartupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString withBlanks_;
    QString plain_;

    struct Run {
        QStringList lines;
        int exitCode = -1;
    };

    Run probe(const QStringList& arguments, const QString& failingForm = {},
              const QString& modalClose = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!failingForm.isEmpty())
            env.insert("GLYPH_PROBE_THROW", failingForm);
        if (!modalClose.isEmpty())
            env.insert("GLYPH_PROBE_CLOSE_WHILE_MODAL", modalClose);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        p.start(STARTUP_PROBE, arguments);
        if (!p.waitForFinished(60000))
            return {};
        Run run;
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        fixture::Image image;
        image.pixels = fixture::Pixels::filled(32, 32, 0xFF10A040);
        fixture::Group one{uint16_t(1), {image}};
        fixture::Group two{uint16_t(2), {image}};
        plain_ = dir_.filePath("two.exe");
        fixture::writeFile(plain_.toStdString(), fixture::buildPe({one, two}).bytes);
        fixture::writeFile(dir_.filePath("--help").toStdString(),
                           fixture::buildPe({one, two}).bytes);
        withBlanks_ = dir_.filePath("my icons.ico");
        fixture::writeFile(withBlanks_.toStdString(), fixture::buildIco({image}).bytes);
    }

    void commandLine_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("items");
        // The file browser's first report (an empty name) runs before the command-line file.
        QTest::newRow("no argument") << QStringList() << "\u30000個のアイコン " << "0\t0";
        QTest::newRow("one file") << QStringList{plain_} << "\u30002個のアイコン two.exe" << "2\t2";
        QTest::newRow("relative path") << QStringList{"two.exe"} << "\u30002個のアイコン two.exe" << "2\t2";
        QTest::newRow("path with blanks") << QStringList{withBlanks_} << "\u30001個のアイコン my icons.ico"
                                          << "1\t1";
        QTest::newRow("two arguments: only the first")
            << QStringList{withBlanks_, plain_} << "\u30001個のアイコン my icons.ico" << "1\t1";
        QTest::newRow("missing file") << QStringList{"/no/such/gone.exe"} << "\u30000個のアイコン gone.exe"
                                      << "0\t0";
        QTest::newRow("empty argument counts as none")
            << QStringList{"", plain_} << "\u30000個のアイコン " << "0\t0";
        // "--" first: the next argument is the file, even one named like an option.
        QTest::newRow("-- then a file named --help")
            << QStringList{"--", "--help"} << "\u30002個のアイコン --help" << "2\t2";
        QTest::newRow("-- alone") << QStringList{"--"} << "\u30000個のアイコン " << "0\t0";
        QTest::newRow("--help after the file is ignored")
            << QStringList{plain_, "--help"} << "\u30002個のアイコン two.exe" << "2\t2";
        QTest::newRow("Qt's own options are not arguments")
            << QStringList{"-platform", "offscreen", plain_} << "\u30002個のアイコン two.exe" << "2\t2";
        // clang-format on
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, status);
        QFETCH(QString, items);
        const Run run = probe(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList({"status\t" + status, "items\t" + items, "exit\t0"}));
    }

    // --help and --version as the first argument print and end the program before any window
    // (or display) is needed.
    void infoOptions_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << "--help"
                                << "Usage: glyphbrowser [QT-OPTION]... [FILE]";
        QTest::newRow("--version") << "--version"
                                   << "glyphbrowser " GLYPH_VERSION;
    }

    void infoOptions()
    {
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb"); // would fail: no display
        p.setProcessEnvironment(env);
        p.start(STARTUP_PROBE, {option, plain_});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first(), firstLine);
        // No window came up: the probe reports no status line, only the run's end.
        QVERIFY(!lines.join('\n').contains("status\t"));
        QCOMPARE(lines.last(), QString("exit\t0"));
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    void startupGuard_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("main window") << "Form1";
        QTest::newRow("about box") << "AboutBox";
    }

    // A window that cannot be built: the report appears, titled with the application, and the
    // program ends with status 0.
    void startupGuard()
    {
        QFETCH(QString, failing);
        const Run run = probe({plain_}, failing);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines,
                 QStringList({"report\tGlyphbrowser\tcannot build " + failing + ".", "exit\t0"}));
    }

    // As `nobody` in a folder of mode 0711 (enter, not list), with a file of that folder named on
    // the command line: the file browser's first reading fails and its report names the folder and
    // the reason in Japanese; the window still comes up with the file's icons. CI runs as root,
    // which lists anything: the probe drops to nobody, and the test fails when it cannot.
    void reportInAFolderThatCannotBeListed()
    {
        QVERIFY2(::geteuid() == 0, "the test drops to nobody with setpriv and must run as root");
        fixture::NobodyWorkspace base;
        QVERIFY2(base.make(), "no user nobody or group nogroup, or the folders cannot be made");
        const QString probeCopy = base.install(STARTUP_PROBE, "startup_probe");
        QVERIFY(!probeCopy.isEmpty());
        QVERIFY(QFile::copy(plain_, base.filePath("locked/prog.exe")));
        QVERIFY(fixture::chmodPath(base.filePath("locked/prog.exe"), 0644));
        bool ok = false;
        const QProcessEnvironment env =
            base.environment(QProcessEnvironment::systemEnvironment(), ok);
        QVERIFY(ok);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(base.filePath("locked"));
        p.start(fixture::kAsNobody.front(),
                fixture::kAsNobody.mid(1) + QStringList{probeCopy, "prog.exe"});
        QVERIFY2(p.waitForFinished(60000), "the probe did not finish");
        const QByteArray errors = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, errors.constData());
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString locked = QFileInfo(base.filePath("locked")).absoluteFilePath();
        QCOMPARE(lines,
                 QStringList({"report\tGlyphbrowser\tフォルダー " + locked
                                  + " を開けません。\\nアクセスが拒否されました.",
                              "status\t\u30002個のアイコン prog.exe", "items\t2\t2", "exit\t0"}));
    }

    void closeWhileModal_data()
    {
        // clang-format off
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("className");
        // "window": QWindow::close(), the way a Wayland compositor's close arrives; Qt lets it
        // through to a window that a modal dialog blocks, unlike an X11 window manager's.
        QTest::newRow("About box, window system") << "about" << "window" << "TAboutBox";
        QTest::newRow("About box, program") << "about" << "program" << "TAboutBox";
        QTest::newRow("error report, window system") << "report" << "window" << "QMessageBox";
        QTest::newRow("error report, program") << "report" << "program" << "QMessageBox";
        // clang-format on
    }

    // A close that reaches the main window while a modal dialog is open is refused, as a disabled
    // window refuses it: both windows stay. Once the dialog is closed, the same close ends the run.
    void closeWhileModal()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, from);
        QFETCH(QString, className);
        const Run run = probe({plain_}, {}, dialog + ' ' + from);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList({"status\t\u30002個のアイコン two.exe", "items\t2\t2",
                                         "dialog\t" + className, "after close\t1\t1",
                                         "dialog closed\t1", "exit\t0"}));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
