// The directory list: its lines, glyphs and indentation; opening a line by double click or Enter
// (and a single click or arrow key only moving the highlight); the file list and the process's
// current directory following it; and failures that change nothing: a removed directory here, a
// directory the user may not list or enter in a child process run as "nobody".

#include "platform/system/PathBytes.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "tests/platform/vcl/BrowserState.h"
#include "tests/support/browser/BrowserTestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace browsertest;

namespace {

enum class Input { DoubleClick, Enter, Click, KeyDown };

// Rendered to an image because QImage compares by pixels, while QIcon has no equality operator.
QImage glyphOf(const TDirectoryListBox& list, int row)
{
    return list.item(row)->icon().pixmap(16, 16).toImage();
}

// Reads the indentation level from the item's data role, one value per row, so a whole list can be
// compared at once.
QList<int> depths(const TDirectoryListBox& list)
{
    QList<int> result;
    for (int row = 0; row < list.count(); ++row)
        result << list.item(row)->data(TDirectoryListBox::DepthRole).toInt();
    return result;
}

// The texts of the lines down to `directory`: "/" and each component.
QStringList pathLines(const QByteArray& directory)
{
    // Splitting "/tmp/x" gives an empty part, "tmp" and "x". The empty part is skipped and the
    // root line added by hand, so the result is "/", "tmp", "x"; for "/" alone just the root line
    // remains.
    QStringList lines{QStringLiteral("/")};
    for (const QByteArray& part : directory.split('/'))
        if (!part.isEmpty())
            lines << QString::fromUtf8(part);
    return lines;
}

// What the error report shows when `path` cannot be opened (listed) or entered.
QString reportFor(const char* sentence, const QByteArray& path, const char* reason)
{
    // The sentence carries %1 for the path. The final period is the one the error report appends
    // to the exception's text, so the reason is passed without it.
    return QString::fromUtf8(sentence).arg(QString::fromUtf8(path)) + u'\n'
           + QString::fromUtf8(reason) + u'.';
}

// The test tree: subdirectories Alpha (holding inner), beta, Gamma, a hidden one, a link to Alpha,
// a dangling link, a file and a FIFO.
bool buildTree(const TempTree& tree)
{
    // Parents are made before their contents, and the chain stops at the first failure. The
    // dangling link, the file and the FIFO are there to be left out of the directory list.
    return makeDirectory(tree / "Alpha") && makeDirectory(tree / "Alpha/inner")
           && makeDirectory(tree / "beta") && makeDirectory(tree / "Gamma")
           && makeDirectory(tree / ".hidden") && makeSymlink("Alpha", tree / "zlink")
           && makeSymlink("missing", tree / "dangling") && makeFile(tree / "file.exe")
           && makeFifo(tree / "pipe") && makeFile(tree / "Alpha/in.exe");
}

} // namespace

class DirectoryListTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so reports would carry over from one test to the next
    // without the clearing in cleanup().
    ReportLog log_;

private slots:
    // Qt Test runs this after every data row as well as after every test function, so each row
    // starts with no reports.
    void cleanup() { log_.reports.clear(); }

    void lines_data();
    void lines();
    void rootLines();
    void opening_data();
    void opening();
    void linkingSetsTheFileListsDirectory();
    void removedDirectory_data();
    void removedDirectory();
    void deniedDirectory_data();
    void deniedDirectory();
};

void DirectoryListTest::lines_data()
{
    QTest::addColumn<QByteArray>("below"); // the directory, below the test tree
    QTest::addColumn<QStringList>("subdirectories");

    // zlink counts because its target is a directory; "dangling" is a link too, but has no target
    // and must not appear.
    QTest::newRow("tree: sorted without regard to case, no dot-directories, links to directories")
        << QByteArray() << QStringList{"Alpha", "beta", "Gamma", "zlink"};
    QTest::newRow("one level down") << QByteArray("/Alpha") << QStringList{"inner"};
    QTest::newRow("no subdirectories") << QByteArray("/Alpha/inner") << QStringList{};
}

void DirectoryListTest::lines()
{
    QFETCH(QByteArray, below);
    QFETCH(QStringList, subdirectories);

    TempTree tree;
    QVERIFY(buildTree(tree));
    const QByteArray directory = tree.path() + below;
    TDirectoryListBox list;
    list.setDirectory(directory);

    const QStringList path = pathLines(directory);
    QCOMPARE(lineTexts(&list), path + subdirectories);
    // The current line is the last one of the path. For a directory such as /tmp/t/Alpha the path
    // fills rows 0 to 3, so current is 3 and the subdirectories start at row 4.
    const int current = int(path.size()) - 1;
    QCOMPARE(list.currentRow(), current);
    QCOMPARE(list.lineDirectory(current), directory);
    QCOMPARE(list.lineDirectory(0), QByteArray("/"));
    // The expected path keeps the name shown in the list, so the line for zlink must lead to
    // .../zlink and not to the resolved .../Alpha.
    for (int row = 0; row < int(subdirectories.size()); ++row)
        QCOMPARE(list.lineDirectory(current + 1 + row),
                 directory + '/' + subdirectories[row].toUtf8());

    // On the path the depth equals the row number; the subdirectories all sit one level below the
    // current line. With current 3 and two subdirectories this gives 0, 1, 2, 3, 4, 4.
    QList<int> expectedDepths;
    for (int depth = 0; depth <= current; ++depth)
        expectedDepths << depth;
    for (int row = 0; row < int(subdirectories.size()); ++row)
        expectedDepths << current + 1;
    QCOMPARE(depths(list), expectedDepths);

    // The root and the path share the open glyph; the current line and the subdirectories each
    // have their own.
    for (int row = 1; row < current; ++row)
        QCOMPARE(glyphOf(list, row), glyphOf(list, 0));
    // A row must differ from both other kinds, so the subdirectory loop below compares each glyph
    // with the root's and with the current line's.
    QVERIFY(glyphOf(list, current) != glyphOf(list, 0));
    for (int row = current + 1; row < list.count(); ++row) {
        QVERIFY(glyphOf(list, row) != glyphOf(list, 0));
        QVERIFY(glyphOf(list, row) != glyphOf(list, current));
    }
    // Setting the list's directory must also move the process there, since relative paths depend
    // on it.
    QCOMPARE(glyph::currentDirectory(), directory);
}

void DirectoryListTest::rootLines()
{
    TDirectoryListBox list;
    list.setDirectory("/");
    QCOMPARE(list.currentRow(), 0);
    QCOMPARE(list.item(0)->text(), QStringLiteral("/"));
    // Without at least one subdirectory the loop below would check nothing and the test would pass
    // empty.
    QVERIFY(list.count() > 1);
    QStringList subdirectories = lineTexts(&list).mid(1);
    for (int row = 1; row < list.count(); ++row) {
        QCOMPARE(list.item(row)->data(TDirectoryListBox::DepthRole).toInt(), 1);
        // Joined with a single slash: at the root, a plain directory + "/" + name would give
        // "//name".
        QCOMPARE(list.lineDirectory(row), '/' + list.item(row)->text().toUtf8());
        QVERIFY(!list.item(row)->text().startsWith(u'.'));
        struct stat st {};
        // stat follows links, so a root entry that is a symbolic link to a directory is accepted,
        // matching the rule for zlink in the test tree.
        QVERIFY(::stat(list.lineDirectory(row).constData(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    QStringList sorted = subdirectories;
    // The same case-blind order as in the tree test, so the real root directory can be checked
    // without knowing its names.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(subdirectories, sorted);
}

void DirectoryListTest::opening_data()
{
    // clang-format off
    QTest::addColumn<Input>("input");
    QTest::addColumn<QByteArray>("line");   // the line acted on, by its directory below the tree
    // Equal to "/Alpha" where the input must not open anything, which opening() turns into the
    // expectation of no change signals.
    QTest::addColumn<QByteArray>("opened"); // the directory afterwards, below the tree; "/" for the root

    // Every row starts in <tree>/Alpha.
    QTest::newRow("double click on a subdirectory") << Input::DoubleClick << QByteArray("/Alpha/inner") << QByteArray("/Alpha/inner");
    QTest::newRow("Enter on a subdirectory") << Input::Enter << QByteArray("/Alpha/inner") << QByteArray("/Alpha/inner");
    // The empty path is the test tree itself, the parent of the starting directory, so this row
    // moves up one level.
    QTest::newRow("double click on a path line") << Input::DoubleClick << QByteArray("") << QByteArray("");
    QTest::newRow("Enter on the root") << Input::Enter << QByteArray("/") << QByteArray("/");
    QTest::newRow("single click only highlights") << Input::Click << QByteArray("/Alpha/inner") << QByteArray("/Alpha");
    // The key is pressed with Alpha highlighted, and the highlight lands on the next line, its
    // subdirectory inner.
    QTest::newRow("arrow key only highlights") << Input::KeyDown << QByteArray("/Alpha") << QByteArray("/Alpha");
    // Opening the directory that is already open must count as no move: no signal from either
    // list.
    QTest::newRow("double click on the current line") << Input::DoubleClick << QByteArray("/Alpha") << QByteArray("/Alpha");
    QTest::newRow("Enter on the current line") << Input::Enter << QByteArray("/Alpha") << QByteArray("/Alpha");
    // clang-format on
}

void DirectoryListTest::opening()
{
    QFETCH(Input, input);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, opened);

    TempTree tree;
    QVERIFY(buildTree(tree));
    // "/" stays the real root; anything else is placed below the tree, so "" gives the tree and
    // "/Alpha/inner" gives <tree>/Alpha/inner.
    auto full = [&](const QByteArray& below) { return below == "/" ? below : tree.path() + below; };
    const QByteArray start = full("/Alpha");
    TDirectoryListBox dirs;
    TFileListBox files;
    // The directory is set before linking, so the file list takes it over from the link and both
    // lists start in the same place.
    dirs.setDirectory(start);
    dirs.setFileList(&files);
    files.show();
    dirs.show();
    // Created after the setup, so only changes caused by the input below are counted.
    QSignalSpy fileChanges(&files, &TFileListBox::OnChange);
    QSignalSpy dirChanges(&dirs, &TDirectoryListBox::directoryChanged);

    int row = 0;
    // Lines are found by directory and not by text, because a component of the temporary path
    // could have the same name as a subdirectory.
    while (row < dirs.count() && dirs.lineDirectory(row) != full(line))
        ++row;
    QVERIFY(row < dirs.count());
    switch (input) {
    case Input::DoubleClick:
        clickRow(&dirs, row, true);
        break;
    case Input::Click:
        clickRow(&dirs, row);
        break;
    case Input::Enter:
        // Return acts on the highlighted line, so the highlight has to be there before the key is
        // sent.
        dirs.setCurrentRow(row);
        QTest::keyClick(&dirs, Qt::Key_Return);
        break;
    case Input::KeyDown:
        dirs.setCurrentRow(row);
        QTest::keyClick(&dirs, Qt::Key_Down);
        // The expected highlight moves along with the key, for the comparison with currentRow()
        // further down.
        ++row;
        break;
    }

    const QByteArray directory = full(opened);
    // False for the click, the arrow key and the two rows that open the current line; these share
    // one set of expectations.
    const bool moved = directory != start;
    QCOMPARE(dirs.Directory(), directory);
    QCOMPARE(files.Directory(), directory);
    QCOMPARE(glyph::currentDirectory(), directory);
    // Exactly one signal per move: two would mean the lists told each other about the same change
    // again.
    QCOMPARE(int(fileChanges.count()), moved ? 1 : 0);
    QCOMPARE(int(dirChanges.count()), moved ? 1 : 0);
    if (moved) {
        QCOMPARE(dirChanges.first().first().toByteArray(), directory);
        // A file chosen in the old directory has no meaning in the new one, so the selection must
        // be empty.
        QCOMPARE(files.FileName(), QByteArray());
        QCOMPARE(dirs.lineDirectory(dirs.currentRow()),
                 directory); // the current line is highlighted
    } else {
        // row is still valid here because without a move the lines are not replaced.
        QCOMPARE(dirs.currentRow(), row);
    }
    QVERIFY(log_.reports.isEmpty());
}

void DirectoryListTest::linkingSetsTheFileListsDirectory()
{
    TempTree tree;
    QVERIFY(buildTree(tree));
    TDirectoryListBox dirs;
    dirs.setDirectory(tree.path());
    TFileListBox files;
    // Starts somewhere other than the directory list, so the match checked below can only come
    // from linking.
    files.setDirectory(tree / "beta");
    dirs.setFileList(&files);
    QCOMPARE(files.Directory(), tree.path());
}

void DirectoryListTest::removedDirectory_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("double click") << Input::DoubleClick;
    QTest::newRow("Enter") << Input::Enter;
}

void DirectoryListTest::removedDirectory()
{
    QFETCH(Input, input);

    TempTree tree;
    QVERIFY(buildTree(tree));
    TDirectoryListBox dirs;
    TFileListBox files;
    dirs.setDirectory(tree.path());
    dirs.setFileList(&files);
    files.show();
    dirs.show();
    QSignalSpy fileChanges(&files, &TFileListBox::OnChange);
    QSignalSpy dirChanges(&dirs, &TDirectoryListBox::directoryChanged);
    // Looked up before the removal. Row 0 is the root line, so a real subdirectory must have a
    // higher number.
    const int row = rowOfText(&dirs, QStringLiteral("beta"));
    QVERIFY(row > 0);
    // beta is empty, so rmdir succeeds. The list is not refreshed and still shows the line, as
    // when another program removes a folder behind the browser's back.
    QVERIFY(::rmdir((tree / "beta").constData()) == 0);

    // Highlighted before the snapshot because a double click selects its row anyway; otherwise
    // before and after would differ in the highlight even though the failure changed nothing.
    dirs.setCurrentRow(row);
    const BrowserState before = stateOf(dirs, files);
    if (input == Input::Enter)
        QTest::keyClick(&dirs, Qt::Key_Return);
    else
        clickRow(&dirs, row, true);

    // Comparing the whole list also demands exactly one report, so a failure announced by both
    // lists would fail here.
    QCOMPARE(log_.reports, QStringList{reportFor("フォルダー %1 を開けません。", tree / "beta",
                                                 "指定されたパスが見つかりません")});
    QVERIFY(stateOf(dirs, files) == before);
    QCOMPARE(glyph::currentDirectory(), tree.path());
    QCOMPARE(fileChanges.count(), 0);
    QCOMPARE(dirChanges.count(), 0);
}

void DirectoryListTest::deniedDirectory_data()
{
    QTest::addColumn<QByteArray>("name");
    // An octal permission mode for the folder. On a directory, read permission allows listing and
    // execute permission allows entering.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sentence"); // what could not be done, %1 for the folder

    // With 0111 chdir would succeed but opendir fails, so the report says the folder cannot be
    // opened.
    QTest::newRow("may enter but not list")
        << QByteArray("noread") << 0111 << QStringLiteral("フォルダー %1 を開けません。");
    // With 0444 the listing opens and chdir is what fails, so a check of readability alone would
    // not catch it; the lists must still stay as they were.
    QTest::newRow("may list but not enter")
        << QByteArray("nosearch") << 0444 << QStringLiteral("フォルダー %1 に移動できません。");
}

void DirectoryListTest::deniedDirectory()
{
    QFETCH(QByteArray, name);
    QFETCH(int, mode);
    QFETCH(QString, sentence);

    // Root passes every permission check, so the attempt runs in a child process as "nobody".
    if (::geteuid() != 0)
        QFAIL("this test drops to the user nobody and must run as root");
    TempTree tree;
    QVERIFY(makeDirectory(tree / name));
    QVERIFY(makeDirectory(tree / "runtime"));
    // The child must be able to pass through the tree and list it to start there; a temporary
    // directory is normally closed to other users.
    QVERIFY(::chmod(tree.path().constData(), 0755) == 0);
    // Set with chmod after creation because the mode given to mkdir is narrowed by the umask.
    QVERIFY(::chmod((tree / name).constData(), mode_t(mode)) == 0);
    // Qt expects the runtime directory to belong to the user running the program, with access for
    // that user alone, hence the change of owner here and the mode 0700 below.
    QVERIFY(::chown((tree / "runtime").constData(), 65534, 65534) == 0);
    QVERIFY(::chmod((tree / "runtime").constData(), 0700) == 0);

    QProcess probe;
    // Starts from the parent's environment so that PATH and the library settings survive; the
    // offscreen platform lets the widgets run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QFile::decodeName(tree / "runtime"));
    probe.setProcessEnvironment(environment);
    // setpriv changes user and group and then runs the probe in its place. Clearing the
    // supplementary groups takes away root's memberships, so the permission bits for others
    // decide: 1 of 0111 or 4 of 0444.
    probe.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                 QStringLiteral("--clear-groups"), QStringLiteral(BROWSER_DENIED_PROBE),
                 QFile::decodeName(tree.path()), QFile::decodeName(tree / name)});
    QVERIFY2(probe.waitForFinished(60000), "the probe did not finish");
    const QByteArray errors = probe.readAllStandardError();
    // The probe exits with 2 if it finds no line for the target, and its error output then becomes
    // the failure text.
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             errors.constData());

    QMap<QByteArray, QByteArray> said;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        // Cut at the first tab, so a value may contain more of them. The empty piece after the
        // last line break has no tab and is skipped.
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            said[line.left(tab)] = line.mid(tab + 1);
    }
    // The probe writes a line break as the two characters \n to keep one line per key; it is
    // turned back before the comparison.
    QCOMPARE(QString::fromUtf8(said.value("report"))
                 .replace(QStringLiteral("\\n"), QStringLiteral("\n")),
             reportFor(sentence.toUtf8().constData(), tree / name, "アクセスが拒否されました"));
    // The probe's own comparison of its state before and after Enter. The paths are checked
    // separately below, since equal states alone would not show that it started in the right
    // directory.
    QCOMPARE(said.value("unchanged"), QByteArray("1"));
    QCOMPARE(said.value("directory"), tree.path());
    QCOMPARE(said.value("filelist"), tree.path());
    QCOMPARE(said.value("cwd"), tree.path());
    QCOMPARE(said.value("onchange"), QByteArray("0"));
}

QTEST_MAIN(DirectoryListTest)
#include "DirectoryListTest.moc"
