// glyphbrowser-extract -r: every file below a folder, listed in bytewise order of their paths as
// several FILEs are, read in parallel; what cannot be read reported and the rest read; the output
// files written into a tree that mirrors the input's, never through a planted link; links to
// folders (loops among them) never followed, and a folder mounted inside itself walked once.

#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/icons/IconTestSupport.h"
#include "tests/support/tools/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace icontest;

namespace {

using Files = QMap<QString, QByteArray>;

// Writes `bytes` at `relative` below `root`, making the folders on the way.
QString put(const QString& root, const QString& relative, const std::vector<uint8_t>& bytes)
{
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    fixture::writeFile(QFile::encodeName(path).toStdString(), bytes);
    return path;
}

std::vector<uint8_t> program(int icons, int seed = 0)
{
    std::vector<fixture::Group> groups;
    for (int k = 0; k < icons; ++k)
        groups.push_back(
            group(uint16_t(k + 1), {image(16, 16, 8, 0xFF000000u | uint32_t(seed * 40 + k)),
                                    image(32, 32, 32, 0xFF203040u + uint32_t(seed))}));
    return fixture::buildPe(groups).bytes;
}

std::vector<uint8_t> iconFile(int seed = 0)
{
    return fixture::buildIco({image(16, 16, 4, 0xFF800000u + uint32_t(seed))}).bytes;
}

// Every file below `root` (hidden ones too), by its path below it, with its bytes.
Files tree(const QString& root)
{
    Files files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(root).relativeFilePath(path)] =
            file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
    }
    return files;
}

// What the tool lists for `file` alone, under the line naming it.
QByteArray alone(const QString& file, const QStringList& options = {})
{
    const Run r = run(options + QStringList{file});
    return QFile::encodeName(file) + ":\n" + r.out;
}

const QStringList asNobody{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};

} // namespace

class RecursiveTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void listingOrder();
    void allListsFilesWithoutIcons();
    void sameAsOneFileAtATime_data();
    void sameAsOneFileAtATime();
    void selectedIconOnly();
    void skippedEntries();
    void unreadableFolderAndFile();
    void outputTree_data();
    void outputTree();
    void failedFileLeavesNoFolder();
    void severalFolders();
    void outputTreeNeverThroughALink();
    void symbolicLinkLoops();
    void folderMountedInsideItself();
    void usage_data();
    void usage();
    void standardOutputFull();

private:
    QString root() const { return in_->path(); }
    std::unique_ptr<QTemporaryDir> in_;
};

void RecursiveTest::init()
{
    in_ = std::make_unique<QTemporaryDir>();
    QVERIFY(in_->isValid());
}

void RecursiveTest::listingOrder()
{
    // Paths sorted bytewise: capitals before small letters, "." (0x2E) before "/" (0x2F), so that
    // a.b/ comes before a.exe and a.exe before a/, and UTF-8 names (bytes above 0x7F) last.
    const QStringList relative = {"b.exe",   "a.exe",
                                  "a/x.exe", "a.b/y.ico",
                                  "B.dll",   "sub/deeper/z.ico",
                                  "é.exe",   "sub/deeper/.hidden/h.ico"};
    for (int i = 0; i < relative.size(); ++i)
        put(root(), relative[i], i % 2 ? iconFile(i) : program(1 + i % 3, i));
    const Run r = run({"-r", root()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QByteArray expected;
    for (const char* name : {"B.dll", "a.b/y.ico", "a.exe", "a/x.exe", "b.exe",
                             "sub/deeper/.hidden/h.ico", "sub/deeper/z.ico", "é.exe"})
        expected += alone(root() + "/" + QString::fromUtf8(name));
    QCOMPARE(r.out, expected);
    // "--recursive" is the same, and a trailing "/" on DIR is not doubled.
    QCOMPARE(run({"--recursive", root() + "/"}).out, expected);
}

void RecursiveTest::allListsFilesWithoutIcons()
{
    put(root(), "icons.exe", program(2));
    put(root(), "none.dll", fixture::buildPe({}).bytes);
    put(root(), "notes.txt", {'h', 'i', '\n'});
    const QByteArray withIcons = alone(root() + "/icons.exe");
    const Run plain = run({"-r", root()});
    QCOMPARE(plain.status, 0);
    QCOMPARE(plain.out, withIcons);
    const Run all = run({"-r", "--all", root()});
    QCOMPARE(all.status, 0);
    QCOMPARE(all.out, withIcons + QFile::encodeName(root()) + "/none.dll:\n0\n"
                          + QFile::encodeName(root()) + "/notes.txt:\n0\n");
}

void RecursiveTest::sameAsOneFileAtATime_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("icons") << QStringList();
    QTest::newRow("images") << QStringList{"--images"};
}

// Many files read on every processor, two of them with listings far longer than what a reader
// holds back for its turn: the listing is each file's own, whole, in order.
void RecursiveTest::sameAsOneFileAtATime()
{
    QFETCH(QStringList, options);
    QStringList files;
    for (int i = 0; i < 120; ++i)
        files << put(root(), QString("d%1/f%2.exe").arg(i % 7).arg(i, 3, 10, QChar('0')),
                     i % 3 ? program(1 + i % 5, i) : iconFile(i));
    // 60,000 icons listed at about 30 bytes a line: more than a megabyte each.
    files << put(root(), "d3/long1.exe", fixture::attack::groupsSharingPng(60000, 2).bytes);
    files << put(root(), "d3/long2.exe", fixture::attack::groupsSharingPng(60000, 3).bytes);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QFile::encodeName(a) < QFile::encodeName(b);
    });
    QByteArray expected;
    for (const QString& file : files)
        expected += alone(file, options);
    QVERIFY(expected.size() > 2 * (1 << 20));
    const Run r = run(options + QStringList{"-r", root()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QVERIFY(r.out == expected);
}

void RecursiveTest::selectedIconOnly()
{
    // --icon and --group pick the icon in each file that has it; the others are left out (listed
    // with 0 under --all), not errors.
    put(root(), "one.exe", program(1));
    put(root(), "three.exe", program(3));
    fixture::Group named = group(std::string("MAINICON"), {image(16, 16, 8)});
    put(root(), "named.exe",
        fixture::buildPe({named, group(uint16_t(7), {image(32, 32, 8)})}).bytes);
    const Run second = run({"-r", "--icon", "2", root()});
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, QFile::encodeName(root()) + "/named.exe:\n1\n2\t#7\t1:32x32x8\t1:32x32x8\n"
                             + QFile::encodeName(root()) + "/three.exe:\n1\n"
                             + run({"--icon", "2", root() + "/three.exe"}).out.mid(2));
    const Run main = run({"-r", "--all", "--group", "MAINICON", root()});
    QCOMPARE(main.status, 0);
    QCOMPARE(main.out, QFile::encodeName(root())
                           + "/named.exe:\n1\n1\tMAINICON\t1:16x16x8\t1:16x16x8\n"
                           + QFile::encodeName(root()) + "/one.exe:\n0\n"
                           + QFile::encodeName(root()) + "/three.exe:\n0\n");
}

void RecursiveTest::skippedEntries()
{
    // A FIFO named like a program (never opened: the run would wait for a writer for ever), a
    // dangling link, a link that names itself, a link to a folder (not followed) and a link to a
    // program (read as the program).
    const QString a = put(root(), "a.exe", program(1));
    const QByteArray r8 = QFile::encodeName(root());
    QVERIFY(::mkfifo((r8 + "/x.exe").constData(), 0644) == 0);
    QVERIFY(::symlink("absent.exe", (r8 + "/gone.exe").constData()) == 0);
    QVERIFY(::symlink("loop.exe", (r8 + "/loop.exe").constData()) == 0);
    QVERIFY(::symlink("..", (r8 + "/up").constData()) == 0);
    QVERIFY(::symlink("a.exe", (r8 + "/link.exe").constData()) == 0);
    const Run r = run({"-r", root()});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, alone(a) + alone(root() + "/link.exe"));
    QList<QByteArray> lines = r.err.split('\n');
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    const QByteArray tool = "glyphbrowser-extract: ";
    QCOMPARE(lines,
             (QList<QByteArray>{tool + r8 + "/x.exe: not a regular file, not read",
                                tool + "cannot read " + r8 + "/gone.exe: No such file or directory",
                                tool + "cannot read " + r8
                                    + "/loop.exe: Too many levels of symbolic links"}));
}

void RecursiveTest::unreadableFolderAndFile()
{
    // As root every folder is readable: the tool runs as nobody, on a tree it may walk but for a
    // folder and a file only root may read. Both are reported; the rest is read.
    const QString a = put(root(), "a.exe", program(1));
    const QString locked = put(root(), "locked/hidden.exe", program(2));
    const QString secret = put(root(), "sub/secret.ico", iconFile());
    const QString open = put(root(), "sub/open.ico", iconFile(1));
    for (const QString& folder : {root(), root() + "/sub"})
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(root() + "/locked").constData(), 0700) == 0);
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    for (const QString& file : {a, locked, open})
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    const Run r = run({"-r", root()}, asNobody);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, alone(a) + alone(open));
    const QByteArray r8 = QFile::encodeName(root());
    QVERIFY2(r.err.contains("glyphbrowser-extract: cannot read folder " + r8
                            + "/locked: Permission denied\n"),
             r.err.constData());
    QVERIFY2(r.err.contains("glyphbrowser-extract: cannot read " + r8
                            + "/sub/secret.ico: Permission denied\n"),
             r.err.constData());
    QCOMPARE(r.err.count('\n'), 2);
}

void RecursiveTest::outputTree_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--ico") << "--ico";
    QTest::newRow("--png") << "--png";
    QTest::newRow("--png-all") << "--png-all";
}

// The files of IN/PATH go into OUT/PATH, the very files the tool writes for that file alone;
// a file without icons gets no folder.
void RecursiveTest::outputTree()
{
    QFETCH(QString, option);
    const QStringList relative = {"top.exe", "Game/bin/app.exe", "Game/bin/lib.dll",
                                  "Game/art/one.ico", "Game/empty.dll"};
    for (int i = 0; i < relative.size(); ++i)
        put(root(), relative[i],
            relative[i].endsWith("empty.dll") ? fixture::buildPe({}).bytes
            : relative[i].endsWith(".ico")    ? iconFile(i)
                                              : program(1 + i, i));
    QTemporaryDir out, single;
    QVERIFY(out.isValid() && single.isValid());
    const Run r = run({"-r", option, out.path(), root()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    Files expected;
    for (const QString& name : relative) {
        if (name.endsWith("empty.dll"))
            continue;
        const QString one = single.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(one).path()));
        QCOMPARE(run({option, one, root() + "/" + name}).status, 0);
        const Files written = tree(one);
        QVERIFY(!written.isEmpty());
        for (auto it = written.begin(); it != written.end(); ++it)
            expected[name + "/" + it.key()] = it.value();
    }
    QCOMPARE(tree(out.path()), expected); // no temporary file left either
    QVERIFY(!QFileInfo::exists(out.filePath("Game/empty.dll")));
}

// A file none of whose outputs can be written (its one image lies past its end) leaves no empty
// folder behind; a folder that was there before stays.
void RecursiveTest::failedFileLeavesNoFolder()
{
    fixture::Built broken = fixture::buildIco({image(16, 16, 4)});
    broken.put32(broken.at("ico.entry[0]") + 12, 1u << 20);
    put(root(), "good.exe", program(1));
    put(root(), "broken.ico", broken.bytes);
    put(root(), "old/broken.ico", broken.bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid() && QDir(out.path()).mkpath("old/broken.ico"));
    const Run r = run({"-r", "--ico", out.path(), root()});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("icon 1 has no image to write"), r.err.constData());
    QVERIFY(QFileInfo::exists(out.filePath("good.exe/1.ico")));
    QVERIFY(!QFileInfo::exists(out.filePath("broken.ico")));
    QVERIFY(QFileInfo(out.filePath("old/broken.ico")).isDir());
}

void RecursiveTest::severalFolders()
{
    // Each DIR's files listed after the last DIR's, and written below OUT/N as several FILEs are.
    QTemporaryDir second, out;
    QVERIFY(second.isValid() && out.isValid());
    const QString a = put(root(), "z.ico", iconFile());
    const QString b = put(second.path(), "a.ico", iconFile(1));
    const Run r = run({"-r", "--ico", out.path(), root(), second.path()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, alone(a) + alone(b));
    QCOMPARE(tree(out.path()).keys(), QStringList({"1/z.ico/1.ico", "2/a.ico/1.ico"}));
}

void RecursiveTest::outputTreeNeverThroughALink()
{
    // OUT/sub is a link planted to another folder: sub's file is not written through it (nor
    // anywhere) and is reported; an icon file's name planted as a link is replaced, not written
    // through.
    put(root(), "sub/a.ico", iconFile());
    put(root(), "top.ico", iconFile(1));
    QTemporaryDir out, elsewhere;
    QVERIFY(out.isValid() && elsewhere.isValid());
    QVERIFY(QFile::link(elsewhere.path(), out.filePath("sub")));
    QVERIFY(QDir(out.path()).mkdir("top.ico"));
    const QString target = elsewhere.filePath("target");
    QVERIFY(QFile::link(target, out.filePath("top.ico/1.ico")));
    const Run r = run({"-r", "--ico", out.path(), root()});
    QCOMPARE(r.status, 1);
    // (O_NOFOLLOW with O_DIRECTORY: the system says the link is not a directory.)
    QVERIFY2(r.err
                 == "glyphbrowser-extract: cannot open directory "
                        + QFile::encodeName(out.filePath("sub")) + ": Not a directory\n",
             r.err.constData());
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(!QFileInfo(out.filePath("top.ico/1.ico")).isSymLink());
    QCOMPARE(tree(out.path()).keys(), QStringList({"top.ico/1.ico"}));
}

void RecursiveTest::symbolicLinkLoops()
{
    // Links to the folder itself and to the folder above, and two links naming each other: none
    // is followed, the run ends, and each program is listed once.
    const QString a = put(root(), "sub/a.exe", program(1));
    const QByteArray r8 = QFile::encodeName(root());
    QVERIFY(::symlink(".", (r8 + "/sub/self").constData()) == 0);
    QVERIFY(::symlink("..", (r8 + "/sub/parent").constData()) == 0);
    QVERIFY(::symlink("pong", (r8 + "/sub/ping").constData()) == 0);
    QVERIFY(::symlink("ping", (r8 + "/sub/pong").constData()) == 0);
    const Run r = run({"-r", root()});
    QCOMPARE(r.out, alone(a));
    // The two links naming each other are reported as names that cannot be read.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err.count("Too many levels of symbolic links"), 2);
}

void RecursiveTest::folderMountedInsideItself()
{
    // A bind mount of the tree into its own subfolder (as root): the walk does not enter a folder
    // that is one of its ancestors, so each program is listed once and the run ends.
    const QString a = put(root(), "a.exe", program(1));
    QVERIFY(QDir(root()).mkpath("sub/mirror"));
    const QString mirror = root() + "/sub/mirror";
    QProcess mount;
    mount.start("mount", {"--bind", root(), mirror});
    QVERIFY(mount.waitForFinished(20000));
    QVERIFY2(mount.exitCode() == 0, mount.readAllStandardError().constData());
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mirror}); });
    QVERIFY(QFileInfo::exists(mirror + "/a.exe"));
    const Run r = run({"-r", root()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, alone(a));
}

void RecursiveTest::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no folder") << QStringList{"-r"} << QByteArray("-r needs a folder");
    QTest::newRow("--all alone") << QStringList{"--all", "x"} << QByteArray("--all goes with -r");
    QTest::newRow("standard output") << QStringList{"-r", "--ico", "-", "x"}
                                     << QByteArray("standard output takes the files of one FILE");
    QTest::newRow("thumbnail") << QStringList{"-r", "--thumbnail", "64", "x", "y"}
                               << QByteArray("--thumbnail takes no other option");
}

void RecursiveTest::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    const Run r = run(args);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.startsWith("glyphbrowser-extract: " + message), r.err.constData());
}

void RecursiveTest::standardOutputFull()
{
    // A listing that cannot be written is a failure, reported, whatever order the files finish.
    for (int i = 0; i < 40; ++i)
        put(root(), QString("f%1.exe").arg(i), program(3, i));
    const Run r = run({"-r", root()}, {}, "/dev/full");
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("cannot write to standard output: No space left on device"),
             r.err.constData());
}

QTEST_GUILESS_MAIN(RecursiveTest)
#include "RecursiveTest.moc"
