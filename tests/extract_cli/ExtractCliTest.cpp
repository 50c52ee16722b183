// glyphbrowser-extract as a user runs it: the listing of icons, the PNG files (the same pixels
// as ExtractIconExA's handles) and the exit status with its message.

#include "platform/shell/ShellIcons.h"
#include "tests/shell/IconTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace icontest;

// The slots put their fixtures in dir_ through write(), start the tool as a separate process
// through run(), and compare its exit status, standard output and standard error. Where a slot has
// a _data partner, Qt Test builds the whole table first, fixture files included, and then calls
// the slot for one row at a time.
class ExtractCliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void pngFilesAreTheShownPixels();
    void exitStatus_data();
    void exitStatus();
    void unreadableFile();
    void help();

private:
    QString write(const QString& name, const std::vector<uint8_t>& bytes);
    // Removed with its contents when the test object goes. The slots share it, so their fixtures
    // have distinct names.
    QTemporaryDir dir_;
};

namespace {

struct Run {
    // Stays -1 when the tool did not start, hung or crashed. The tests expect 0, 1 or 2, so such a
    // run cannot pass for a result.
    int status = -1;
    QByteArray out, err;
};

// A non-empty prefix is a command that starts the tool for us: its first element is the program,
// and the rest go before the tool's path and arguments.
Run run(const QStringList& args, const QStringList& prefix = {})
{
    QProcess tool;
    if (prefix.isEmpty())
        tool.start(EXTRACT_TOOL, args);
    else
        tool.start(prefix.front(), prefix.mid(1) + QStringList(EXTRACT_TOOL) + args);
    Run result;
    // waitForFinished() is false for a failed start as well as for a timeout. After a timeout the
    // QProcess destructor kills the tool, so a hang costs a minute and leaves no process behind.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = tool.exitCode();
    result.out = tool.readAllStandardOutput();
    result.err = tool.readAllStandardError();
    return result;
}

} // namespace

QString ExtractCliTest::write(const QString& name, const std::vector<uint8_t>& bytes)
{
    return writeFixture(QDir(dir_.path()), name, bytes);
}

void ExtractCliTest::initTestCase()
{
    // A failure here makes Qt Test skip the other slots, which all rely on the directory or run
    // after it.
    QVERIFY(dir_.isValid());
}

void ExtractCliTest::listing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("output");

    // The first line counts the groups; a line then holds number, name, large image and small
    // image, tab separated. In the second group the 48x48x32 image at position 2 serves both
    // sizes, ahead of the 256x256 PNG. A tab or backslash in a name is escaped, so the columns
    // stay separable. A group without a usable image still counts and shows dashes.
    QTest::newRow("PE, named and numbered groups")
        << write("app.exe", fixture::buildPe({group("MAINICON", {image(32, 32, 8), image(16, 16, 4)}),
                                              group("TAB\tAND\\", {png(256, 256), image(48, 48, 32)}),
                                              group(uint16_t(7), {image(48, 48, 32)}),
                                              group(uint16_t(9), {junkImage()})})
                                     .bytes)
        << QByteArray("4\n"
                      "1\tMAINICON\t1:32x32x8\t2:16x16x4\n"
                      "2\tTAB\\x09AND\\\\\t2:48x48x32\t2:48x48x32\n"
                      "3\t#7\t1:48x48x32\t1:48x48x32\n"
                      "4\t#9\t-\t-\n");
    QTest::newRow("NE, name that is not UTF-8")
        << write("old.dll", fixture::buildNe({group("CAF\xC9", {image(32, 32, 4)}),
                                              group(uint16_t(2), {image(16, 16, 1)})})
                                .bytes)
        << QByteArray("2\n1\tCAF\\xC9\t1:32x32x4\t1:32x32x4\n2\t#2\t1:16x16x1\t1:16x16x1\n");
    // An icon file has no group name, hence the dash. The large icon comes from position 2 and the
    // small one from position 1.
    QTest::newRow("icon file")
        << write("one.ico", fixture::buildIco({image(16, 16, 8), png(194, 313)}).bytes)
        << QByteArray("1\n1\t-\t2:194x313x32\t1:16x16x8\n");
    // libpng reports the damage on standard error; the tool keeps that quiet.
    QTest::newRow("damaged PNG")
        << write("damaged.ico", fixture::buildIco({damagedPng(32, 32), image(16, 16, 4)}).bytes)
        << QByteArray("1\n1\t-\t2:16x16x4\t2:16x16x4\n");
    // A file without icons is a success: listing() expects status 0 for this row too.
    QTest::newRow("no icons") << write("notes.txt", {'n', 'o', '\n'}) << QByteArray("0\n");
}

void ExtractCliTest::listing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, output);
    const Run r = run({file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, output);
    QCOMPARE(r.err, QByteArray());
}

void ExtractCliTest::pngFilesAreTheShownPixels()
{
    // The two images of group 1 differ in colour, so a mix-up of the large and small PNG would
    // show in the pixels.
    const QString file = write("mixed.exe", fixture::buildPe({
        group(uint16_t(1), {image(32, 32, 8, 0xFF112233), image(16, 16, 4, 0xFF00FF00)}),
        group(uint16_t(2), {png(40, 20, 0xC0FF8000)}), // scaled, centred, soft alpha
        group(uint16_t(3), {junkImage()}),                   // blank
        group(uint16_t(4), {image(24, 24, 24, 0xFF0000FF)})}).bytes);
    const QString out = dir_.filePath("png");
    const Run r = run({"--png", out, file});
    QCOMPARE(r.status, 0);

    // Taken before the handles are made and compared after they are destroyed, to catch a leaked
    // handle.
    const long live = LiveIconHandleCount();
    HICON large[4], small[4];
    // The blank icon of the junk group counts as well, so handle k belongs to the files numbered k
    // + 1.
    QCOMPARE(ExtractIconExA(QFile::encodeName(file).constData(), 0, large, small, 4), 4u);
    for (int k = 0; k < 4; ++k) {
        for (const auto& [size, handle] : {std::pair{32, large[k]}, std::pair{16, small[k]}}) {
            const QString name = QStringLiteral("%1/%2-%3.png").arg(out).arg(k + 1).arg(size);
            // QImage equality needs equal formats, and the PNG reader picks its own, so the image
            // is converted first. A missing file stays null through the conversion and fails with
            // its name.
            const QImage written = QImage(name).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!written.isNull(), qPrintable(name));
            QCOMPARE(written, IconColorImage(handle));
        }
        DestroyIcon(large[k]);
        DestroyIcon(small[k]);
    }
    QCOMPARE(LiveIconHandleCount(), live);
}

void ExtractCliTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");

    // A valid file, so that the rows using it can fail through the other arguments alone.
    const QString ok = write("ok.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    QTest::newRow("missing file") << QStringList{dir_.filePath("missing.exe")} << 1;
    QTest::newRow("directory") << QStringList{dir_.path()} << 1;
    // Reading this to the end would not finish; run() would time out and return -1 instead of 1.
    QTest::newRow("device") << QStringList{"/dev/zero"} << 1;
    QTest::newRow("PNG directory under a file") << QStringList{"--png", ok + "/sub", ok} << 1;
    QTest::newRow("no arguments") << QStringList{} << 2;
    QTest::newRow("two files") << QStringList{ok, ok} << 2;
    QTest::newRow("unknown option") << QStringList{"--frobnicate", ok} << 2;
    QTest::newRow("--png without a directory") << QStringList{ok, "--png"} << 2;
}

void ExtractCliTest::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const Run r = run(args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QByteArray());
    // One newline, and that at the end, means the message is exactly one line.
    QVERIFY2(r.err.startsWith("glyphbrowser-extract: ") && r.err.count('\n') == 1 &&
                 r.err.endsWith('\n'),
             r.err.constData());
}

void ExtractCliTest::unreadableFile()
{
    // As root every file is readable: run the tool as nobody on a file only root may read.
    QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    const QString locked = write("locked.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    // QTemporaryDir creates its directory for the owner alone. It was opened up above, so the
    // refusal comes from this file's mode and not from the path to it.
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0600) == 0);
    const QStringList asNobody{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    const Run denied = run({locked}, asNobody);
    QCOMPARE(denied.status, 1);
    QVERIFY2(denied.err.contains("Permission denied"), denied.err.constData());
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0644) == 0);
    // The same user succeeds once the mode allows it, which shows that the prefix command itself
    // was not the cause of the failure.
    QCOMPARE(run({locked}, asNobody).out, QByteArray("1\n1\t-\t1:16x16x8\t1:16x16x8\n"));
}

void ExtractCliTest::help()
{
    for (const char* option : {"--help", "-h"}) {
        const Run r = run({option});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("Usage: glyphbrowser-extract [--png DIR] FILE\n"));
        for (const char* topic : {"POS:WxHxBPP", "--png DIR", "Exit status", "0 icons"})
            QVERIFY2(r.out.contains(topic), topic);
        QCOMPARE(r.err, QByteArray());
    }
}

QTEST_GUILESS_MAIN(ExtractCliTest)
#include "ExtractCliTest.moc"
