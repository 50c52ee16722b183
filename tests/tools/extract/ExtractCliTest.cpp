// glyphbrowser-extract as a user runs it: the listing of icons, the PNG files (the same pixels
// as ExtractIconExA's handles) and the exit status with its message.

#include "platform/shell/ShellIcons.h"
#include "tests/support/icons/IconTestSupport.h"
#include "tests/support/tools/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace icontest;

class ExtractCliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void pngFilesAreTheShownPixels();
    void exitStatus_data();
    void exitStatus();
    void outputs_data();
    void outputs();
    void thumbnailReachesTheHandleHeldOpen();
    void faultReportsReachStandardError();
    void fileThatShrinksWhileRead_data();
    void fileThatShrinksWhileRead();
    void unreadableFile();
    void help();
    void linksNoQt();

private:
    QString write(const QString& name, const std::vector<uint8_t>& bytes);
    QTemporaryDir dir_;
};

namespace {

bool isRoot()
{
    return ::geteuid() == 0;
}

// Every entry under `root` as the tool could change it: regular files by content, symlinks by
// target, FIFOs, devices and folders by kind. Symlinks are not followed.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        QByteArray& entry = entries[QDir(root).relativeFilePath(path)];
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            entry = "vanished";
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n =
                ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            entry = "link to " + QByteArray(target, int(qMax<ssize_t>(n, 0)));
        } else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            entry = file.open(QIODevice::ReadOnly) ? "file " + file.readAll() : "unreadable file";
        } else {
            entry = S_ISFIFO(st.st_mode) ? "fifo" : S_ISDIR(st.st_mode) ? "folder" : "device";
        }
    }
    return entries;
}

// An image whose colour and alpha change from pixel to pixel (alpha from 8 to 255), as a PNG or
// a 32-bit DIB.
fixture::Image softGradient(int width, int height, bool asPng)
{
    fixture::Image i = image(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            i.pixels.set(x, y,
                         uint32_t(8 + 247 * x / width) << 24 | uint32_t(255 * y / height) << 16
                             | uint32_t(37 * x + 11 * y) % 256 << 8 | uint32_t(200 - x % 150));
    i.png = asPng;
    return i;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Mounts a 64 KiB tmpfs on `folder`, puts `keep` there, then fills every remaining byte.
void mountFullDisk(const QString& folder, const QMap<QString, QByteArray>& keep)
{
    QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}), 0);
    for (auto it = keep.begin(); it != keep.end(); ++it)
        writeBytes(folder + "/" + it.key(), it.value());
    QFile filler(folder + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'f')) == 4096) {
    }
    while (filler.write("f", 1) == 1) {
    }
    filler.close();
    QFile probe(folder + "/probe");
    QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(probe.write("p", 1), qint64(-1)); // the disk really is full
    probe.close();
    QVERIFY(probe.remove());
}

// An icon whose 256 px image is noise: its PNG does not fit in the page an old file holds.
fixture::Image noise(int side)
{
    fixture::Image i = png(side, side);
    uint32_t state = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            i.pixels.set(x, y, 0xFF000000 | (state >> 8));
        }
    return i;
}

} // namespace

QString ExtractCliTest::write(const QString& name, const std::vector<uint8_t>& bytes)
{
    return writeFixture(QDir(dir_.path()), name, bytes);
}

void ExtractCliTest::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void ExtractCliTest::listing_data()
{
    // clang-format off
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("output");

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
    // C1 controls (U+009B is a terminal's CSI) and bidirectional overrides and isolates would act
    // on the terminal line; other characters outside ASCII stay as they are.
    QTest::newRow("PE, name with C1 controls and bidirectional overrides")
        << write("bidi.exe", fixture::buildPe({group("A\u009B2JB\u0085C\u202ED\u202AE\u2066F\u2069G\u00E9\u200B",
                                                     {image(16, 16, 4)})}).bytes)
        << QByteArray("1\n1\tA\\u{9B}2JB\\u{85}C\\u{202E}D\\u{202A}E\\u{2066}F\\u{2069}G\u00E9\u200B"
                      "\t1:16x16x4\t1:16x16x4\n");
    QTest::newRow("icon file")
        << write("one.ico", fixture::buildIco({image(16, 16, 8), png(194, 313)}).bytes)
        << QByteArray("1\n1\t-\t2:194x313x32\t1:16x16x8\n");
    // A damaged PNG is an image that cannot be used, not an error of the run.
    QTest::newRow("damaged PNG")
        << write("damaged.ico", fixture::buildIco({damagedPng(32, 32), image(16, 16, 4)}).bytes)
        << QByteArray("1\n1\t-\t2:16x16x4\t2:16x16x4\n");
    QTest::newRow("no icons") << write("notes.txt", {'n', 'o', '\n'}) << QByteArray("0\n");
    // clang-format on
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
    const QString file =
        write("mixed.exe",
              fixture::buildPe(
                  {group(uint16_t(1), {image(32, 32, 8, 0xFF112233), image(16, 16, 4, 0xFF00FF00)}),
                   group(uint16_t(2), {png(40, 20, 0xC0FF8000)}), // scaled, centred, soft alpha
                   group(uint16_t(3), {junkImage()}),             // blank
                   group(uint16_t(4), {image(24, 24, 24, 0xFF0000FF)}),
                   // Gradients in colour and alpha, scaled down and up: every rounding step shows.
                   group(uint16_t(5), {softGradient(77, 50, true)}),
                   group(uint16_t(6), {softGradient(48, 48, false), softGradient(11, 13, true)})})
                  .bytes);
    const QString out = dir_.filePath("png");
    const Run r = run({"--png", out, file});
    QCOMPARE(r.status, 0);

    const long live = glyph::liveIconHandleCount();
    HICON large[6], small[6];
    QCOMPARE(ExtractIconExA(QFile::encodeName(file).constData(), 0, large, small, 6), 6u);
    for (int k = 0; k < 6; ++k) {
        for (const auto& [size, handle] : {std::pair{32, large[k]}, std::pair{16, small[k]}}) {
            const QString name = QStringLiteral("%1/%2-%3.png").arg(out).arg(k + 1).arg(size);
            const QImage written = QImage(name).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!written.isNull(), qPrintable(name));
            QCOMPARE(written, glyph::iconColorImage(handle));
        }
        DestroyIcon(large[k]);
        DestroyIcon(small[k]);
    }
    QCOMPARE(glyph::liveIconHandleCount(), live);
}

void ExtractCliTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");

    const QString ok = write("ok.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    QTest::newRow("missing file") << QStringList{dir_.filePath("missing.exe")} << 1;
    QTest::newRow("directory") << QStringList{dir_.path()} << 1;
    QTest::newRow("device") << QStringList{"/dev/zero"} << 1;
    QTest::newRow("PNG directory under a file") << QStringList{"--png", ok + "/sub", ok} << 1;
    QTest::newRow("no arguments") << QStringList{} << 2;
    QTest::newRow("icon 0") << QStringList{"--icon", "0", ok} << 2;
    QTest::newRow("--png to standard output") << QStringList{"--png", "-", ok} << 2;
    QTest::newRow("two output options") << QStringList{"--ico", "a", "--png-all", "b", ok} << 2;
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
    QVERIFY2(r.err.startsWith("glyphbrowser-extract: ") && r.err.count('\n') == 1
                 && r.err.endsWith('\n'),
             r.err.constData());
}

void ExtractCliTest::outputs_data()
{
    // clang-format off
    // setup: what the workspace holds before the run (see outputs()); args: "IN" is the icon
    // file, other relative paths are in the workspace; stdoutTo: where standard output goes;
    // changed: the entries that must end as PNG files; every other entry must be as it was.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutTo");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("changed");

    const QStringList thumb{"--thumbnail", "256", "IN", "out.png"};
    // 48 px of noise: a PNG of some 6 KiB, more than the page an old OUT holds on tmpfs and less
    // than a buffered writer keeps before it first writes (where a full disk goes unnoticed).
    const QStringList thumbOnDisk{"--thumbnail", "48", "IN", "disk/out.png"};
    const QStringList pngs{"dir/1-32.png", "dir/1-16.png"};

    // A full disk: exit 1, the old OUT byte for byte (also the empty one a thumbnail service
    // creates and then reads), no file created, no temporary file left.
    QTest::newRow("full disk, OUT empty as a service made it") << "fullDiskEmptyOut" << thumbOnDisk << "" << 1 << QStringList{};
    QTest::newRow("full disk, OUT with old bytes") << "fullDiskOldOut" << thumbOnDisk << "" << 1 << QStringList{};
    QTest::newRow("full disk, no OUT") << "fullDisk" << thumbOnDisk << "" << 1 << QStringList{};
    QTest::newRow("full disk, --png over an old PNG")
        << "fullDiskOldPng" << QStringList{"--png", "disk", "IN"} << "" << 1 << QStringList{};
    QTest::newRow("full disk, listing") << "fullDisk" << QStringList{"IN"} << "disk/listing.txt" << 1 << QStringList{};
    QTest::newRow("listing > /dev/full") << "" << QStringList{"IN"} << "/dev/full" << 1 << QStringList{};
    QTest::newRow("--help > /dev/full") << "" << QStringList{"--help"} << "/dev/full" << 1 << QStringList{};
    // --png DIR replaces what is planted under a file's name; nothing outside DIR changes.
    QTest::newRow("--png, symlink planted in DIR") << "plantedLink" << QStringList{"--png", "dir", "IN"} << "" << 0 << pngs;
    QTest::newRow("--png, dangling symlink in DIR") << "danglingLink" << QStringList{"--png", "dir", "IN"} << "" << 0 << pngs;
    QTest::newRow("--png, FIFO in DIR") << "fifoInDir" << QStringList{"--png", "dir", "IN"} << "" << 0 << pngs;
    // --thumbnail writes a regular OUT in place, and refuses anything else untouched.
    QTest::newRow("OUT an existing file") << "existingOut" << thumb << "" << 0 << QStringList{"out.png"};
    QTest::newRow("OUT a FIFO") << "fifoOut" << thumb << "" << 1 << QStringList{};
    QTest::newRow("OUT a symlink to a file") << "linkOut" << thumb << "" << 1 << QStringList{};
    QTest::newRow("OUT a dangling symlink") << "danglingOut" << thumb << "" << 1 << QStringList{};
    QTest::newRow("OUT a device") << "deviceOut" << thumb << "" << 1 << QStringList{};
    // clang-format on
}

void ExtractCliTest::outputs()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutTo);
    QFETCH(int, status);
    QFETCH(QStringList, changed);

    QTemporaryDir ws;
    QVERIFY(ws.isValid());
    const QDir root(ws.path());
    const QString input =
        writeFixture(root, "in.ico", fixture::buildIco({noise(256), image(32, 32, 8)}).bytes);
    const QByteArray old = QByteArray("old contents\n").repeated(8);
    const QString disk = root.filePath("disk");
    auto unmount = qScopeGuard([&] {
        if (setup.startsWith("fullDisk"))
            QProcess::execute("umount", {"-l", disk});
    });
    QVERIFY(root.mkdir("dir") && root.mkdir("disk"));
    const auto at = [&](const char* name) { return QFile::encodeName(root.filePath(name)); };

    if (setup.startsWith("fullDisk")) {
        if (!isRoot())
            QSKIP("mounting a size-limited tmpfs needs root; not running as root, row skipped");
        QMap<QString, QByteArray> keep;
        if (setup == "fullDiskEmptyOut")
            keep["out.png"] = {};
        else if (setup == "fullDiskOldOut")
            keep["out.png"] = old;
        else if (setup == "fullDiskOldPng")
            keep["1-32.png"] = old;
        mountFullDisk(disk, keep);
    } else if (setup == "plantedLink") {
        writeBytes(root.filePath("victim"), old);
        QVERIFY(::symlink("../victim", at("dir/1-32.png")) == 0);
    } else if (setup == "danglingLink") {
        QVERIFY(::symlink("../created", at("dir/1-32.png")) == 0);
    } else if (setup == "fifoInDir") {
        QVERIFY(::mkfifo(at("dir/1-16.png"), 0644) == 0);
    } else if (setup == "existingOut") {
        writeBytes(root.filePath("out.png"), old);
    } else if (setup == "fifoOut") {
        QVERIFY(::mkfifo(at("out.png"), 0644) == 0);
    } else if (setup == "linkOut") {
        writeBytes(root.filePath("victim"), old);
        QVERIFY(::symlink("victim", at("out.png")) == 0);
    } else if (setup == "danglingOut") {
        QVERIFY(::symlink("created.png", at("out.png")) == 0);
    } else if (setup == "deviceOut") {
        if (!isRoot())
            QSKIP("making a device node needs root; not running as root, row skipped");
        QVERIFY(::mknod(at("out.png"), S_IFCHR | 0666, makedev(1, 3)) == 0); // as /dev/null
    }

    QStringList resolved;
    for (const QString& arg : args)
        resolved << (arg == "IN"                               ? input
                     : arg.startsWith('-') || arg[0].isDigit() ? arg
                                                               : root.filePath(arg));
    const QString outFile =
        stdoutTo.isEmpty() || stdoutTo.startsWith('/') ? stdoutTo : root.filePath(stdoutTo);
    if (!stdoutTo.isEmpty() && !stdoutTo.startsWith('/'))
        writeBytes(outFile, {});
    QMap<QString, QByteArray> expected = snapshot(root.path());
    const Run r = run(resolved, {}, outFile);

    QCOMPARE(r.status, status);
    if (status == 0)
        QCOMPARE(r.err, QByteArray());
    else
        QVERIFY2(r.err.startsWith("glyphbrowser-extract: ") && r.err.count('\n') == 1,
                 r.err.constData());
    QMap<QString, QByteArray> after = snapshot(root.path());
    for (const QString& name : changed) {
        const QImage written(root.filePath(name), "PNG");
        QVERIFY2(!written.isNull() && after.value(name).startsWith("file "), qPrintable(name));
        expected.remove(name);
        after.remove(name);
    }
    QCOMPARE(after.keys(), expected.keys());
    for (const QString& name : expected.keys())
        QVERIFY2(after[name] == expected[name], qPrintable(name + " changed"));
}

void ExtractCliTest::thumbnailReachesTheHandleHeldOpen()
{
    // Thumbnail services create OUTPUT, keep it open, run the tool and read what it wrote through
    // their own handle.
    const QString input = write("held.ico", fixture::buildIco({image(32, 32, 8)}).bytes);
    const QString output = dir_.filePath("held.png");
    QFile held(output);
    QVERIFY(held.open(QIODevice::ReadWrite | QIODevice::NewOnly));
    const Run r = run({"--thumbnail", "64", input, output});
    QCOMPARE(r.status, 0);
    QImage picture;
    QVERIFY(held.seek(0));
    QVERIFY(picture.loadFromData(held.readAll(), "PNG"));
    QCOMPARE(picture.size(), QSize(64, 64));
}

void ExtractCliTest::faultReportsReachStandardError()
{
    // A fault in the middle of a run (the preloaded probe aborts in mkdir() for --png) reports on
    // standard error, through the descriptor and through stdio.
    const QString input = write("fault.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", FAULT_PROBE);
    tool.setProcessEnvironment(env);
    tool.start(EXTRACT_TOOL, {"--png", dir_.filePath("fault-png"), input});
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
    const QByteArray err = tool.readAllStandardError();
    QVERIFY2(err.contains("==probe==ERROR: fault probe on descriptor 2\n")
                 && err.contains("fault probe through stdio\n"),
             err.constData());
}

void ExtractCliTest::fileThatShrinksWhileRead_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("args"); // IN and OUT stand for the input and an output path
    QTest::addColumn<int>("readsBefore");   // reads that find the file whole
    QTest::addColumn<bool>("toFirstBlock"); // cut to 1 KiB, else to a third
    QTest::newRow("listing") << QStringList{"IN"} << 3 << false;
    QTest::newRow("--images") << QStringList{"--images", "IN"} << 3 << false;
    QTest::newRow("--png") << QStringList{"--png", "OUT", "IN"} << 3 << false;
    QTest::newRow("--ico") << QStringList{"--ico", "OUT", "IN"} << 3 << false;
    QTest::newRow("--png-all") << QStringList{"--png-all", "OUT", "IN"} << 3 << false;
    // The first icon's images lie in the file's first block: the cut comes before it is read.
    QTest::newRow("--thumbnail") << QStringList{"--thumbnail", "32", "IN", "OUT/thumbnail.png"} << 0
                                 << true;
    // clang-format on
}

void ExtractCliTest::fileThatShrinksWhileRead()
{
    // 40 icons of their own pixels, most of them in blocks after the directories; the preloaded
    // probe cuts the file once the first reads are done.
    QFETCH(QStringList, args);
    QFETCH(int, readsBefore);
    QFETCH(bool, toFirstBlock);
    std::vector<fixture::Group> groups;
    for (uint16_t k = 1; k <= 40; ++k) {
        fixture::Image large = softGradient(32, 32, false), small = softGradient(16, 16, false);
        large.pixels.set(0, 0, 0xFF000000u | k);
        small.pixels.set(0, 0, 0xFF000000u | k);
        groups.push_back(group(k, {large, small}));
    }
    const auto bytes = fixture::buildPe(groups).bytes;
    const QString input = write("shrinking.exe", bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    args.replaceInStrings("IN", input).replaceInStrings("OUT", out.path());

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", SHRINK_PROBE);
    env.insert("GLYPH_SHRINK_AFTER", QString::number(readsBefore));
    env.insert("GLYPH_SHRINK_TO", QString::number(toFirstBlock ? 1024 : bytes.size() / 3));
    tool.setProcessEnvironment(env);
    tool.start(EXTRACT_TOOL, args);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QByteArray err = tool.readAllStandardError();
    // Never 0 with blank images: the file is named, and nothing it was to give is written.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(
        err.contains("cannot read " + QFile::encodeName(input) + ": it changed while it was read"),
        err.constData());
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(QFileInfo(input).size() < qint64(bytes.size())); // the probe did cut it
}

void ExtractCliTest::unreadableFile()
{
    // As root every file is readable: run the tool as nobody on a file only root may read.
    QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    const QString locked = write("locked.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0600) == 0);
    const QStringList asNobody{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    const Run denied = run({locked}, asNobody);
    QCOMPARE(denied.status, 1);
    QVERIFY2(denied.err.contains("Permission denied"), denied.err.constData());
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0644) == 0);
    QCOMPARE(run({locked}, asNobody).out, QByteArray("1\n1\t-\t1:16x16x8\t1:16x16x8\n"));
}

void ExtractCliTest::help()
{
    for (const char* option : {"--help", "-h"}) {
        const Run r = run({option});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("Usage: glyphbrowser-extract [OPTION]... FILE...\n"));
        for (const char* topic :
             {"POS:WxHxBPP", "--png DIR", "--ico DIR", "--png-all DIR", "--images", "--icon N",
              "--group NAME", "--cursors", "--version", "Examples:", "Exit status", "0 icons"})
            QVERIFY2(r.out.contains(topic), topic);
        QCOMPARE(r.err, QByteArray());
    }
}

void ExtractCliTest::linksNoQt()
{
    // The tool starts without loading Qt: the dynamic loader lists no Qt library for it.
    QProcess ldd;
    ldd.start("ldd", {EXTRACT_TOOL});
    QVERIFY(ldd.waitForFinished(20000));
    QCOMPARE(ldd.exitCode(), 0);
    const QByteArray libraries = ldd.readAllStandardOutput();
    QVERIFY2(libraries.contains("libc.so"), libraries.constData());
    QVERIFY2(!libraries.contains("libQt"), libraries.constData());
}

QTEST_GUILESS_MAIN(ExtractCliTest)
#include "ExtractCliTest.moc"
