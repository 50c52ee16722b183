// The file list: when OnChange is raised, masks, which entries are listed, byte names, FileName,
// the process's current directory, the wait cursor and a directory of 10,000 files.

#include "platform/system/Exceptions.h"
#include "platform/system/PathBytes.h"
#include "platform/vcl/TFileListBox.h"
#include "tests/support/browser/BrowserTestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

using namespace browsertest;

namespace {

// Leaves out ftDirectory, so a list with this set shows no folders; including ftHidden is what
// lets dot-files in. entryKinds checks both.
const TFileListBox::TFileType MainWindowTypes = TFileListBox::ftReadOnly | TFileListBox::ftHidden
                                                | TFileListBox::ftSystem | TFileListBox::ftArchive
                                                | TFileListBox::ftNormal;

// What the user or program does to the list in one row of onChange_data. The switch in onChange
// turns each value into a single call or key press, so every signal counted afterwards comes from
// that one step.
enum class Action {
    Show,
    ClickOther,
    ClickRemembered,
    KeyDown,
    KeyUp,
    KeyHome,
    KeyEnd,
    KeyPageDown,
    KeyPageUp,
    TypeAhead,
    ChangeDirectory,
    SameDirectory,
    NewMask,
    MaskOtherCase,
    SameMask,
};

// A window whose show handler records what the file list holds at that moment.
class ShowWatcher : public QWidget {
public:
    // Declared before the spy because the spy's initializer needs it. As a child of the window it
    // is deleted by the QWidget destructor, after the spy member is gone.
    TFileListBox* list = new TFileListBox(this);
    // No count can be -1, so a value left at -1 means the show handler never ran.
    int countAtShow = -1;
    int changesAtShow = -1;
    // Connected from construction on, so it also counts a signal raised before the window is first
    // shown.
    QSignalSpy changes{list, &TFileListBox::OnChange};

protected:
    // Runs on every showing and overwrites both values, so they must be read before the window is
    // shown again. Qt shows child widgets before it sends the parent this event, which gives the
    // list its chance to read first.
    void showEvent(QShowEvent*) override
    {
        countAtShow = list->Count();
        changesAtShow = int(changes.count());
    }
};

} // namespace

// Qt Test runs the private slots in order and calls each test once per row of its matching _data
// slot. Every test builds its own folders and list, so what carries over between them is log_ and
// process-wide state such as the current directory.
class FileListTest : public QObject {
    Q_OBJECT

private:
    ReportLog log_;

private slots:
    // Qt Test calls this after every row, so reports from one row cannot fail the emptiness check
    // in the next.
    void cleanup() { log_.reports.clear(); }

    void onChange_data();
    void onChange();
    void listedBeforeTheWindowsShowHandler();
    void masks_data();
    void masks();
    void entryKinds_data();
    void entryKinds();
    void byteNames_data();
    void byteNames();
    void fileNameInRoot();
    void failedDirectoryChangesNothing();
    void waitCursor_data();
    void waitCursor();
    void tenThousandEntries();
    void cutNameTooltip_data();
    void cutNameTooltip();
};

void FileListTest::onChange_data()
{
    // clang-format off
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("selectedBefore"); // -1: nothing selected before the action
    // Signals raised by the action alone; those from the first showing and the preparing click are
    // cleared beforehand.
    QTest::addColumn<int>("changes");
    QTest::addColumn<QByteArray>("fileName"); // name in the expected directory; empty: none
    QTest::addColumn<bool>("inSecond");       // the list (and the process) ended in the second directory

    // Four files a.exe .. d.exe plus readme.txt; the second directory holds x.exe.
    QTest::newRow("first showing") << Action::Show << -1 << 1 << QByteArray() << false;
    QTest::newRow("click another entry") << Action::ClickOther << 0 << 1 << QByteArray("c.exe") << false;
    // Clicking the row that is already selected leaves b.exe selected and raises nothing.
    QTest::newRow("click the remembered entry") << Action::ClickRemembered << 1 << 0 << QByteArray("b.exe") << false;
    QTest::newRow("Down from nothing") << Action::KeyDown << -1 << 1 << QByteArray("a.exe") << false;
    QTest::newRow("Down") << Action::KeyDown << 1 << 1 << QByteArray("c.exe") << false;
    QTest::newRow("Up") << Action::KeyUp << 1 << 1 << QByteArray("a.exe") << false;
    // The selection does not wrap round to d.exe, and a key that moves nothing raises no signal.
    QTest::newRow("Up on the first") << Action::KeyUp << 0 << 0 << QByteArray("a.exe") << false;
    QTest::newRow("Home") << Action::KeyHome << 2 << 1 << QByteArray("a.exe") << false;
    // The last entry is d.exe, not readme.txt, because the mask *.exe keeps the text file out.
    QTest::newRow("End") << Action::KeyEnd << 0 << 1 << QByteArray("d.exe") << false;
    // The three entries below a.exe fit within one page, so the selection stops at the last one.
    QTest::newRow("PageDown") << Action::KeyPageDown << 0 << 1 << QByteArray("d.exe") << false;
    QTest::newRow("PageUp") << Action::KeyPageUp << 3 << 1 << QByteArray("a.exe") << false;
    QTest::newRow("type-ahead") << Action::TypeAhead << 0 << 1 << QByteArray("c.exe") << false;
    // A new directory drops the selection, so FileName is empty, yet the whole change counts as
    // one signal and not one for the lost selection plus one for the new entries.
    QTest::newRow("change directory") << Action::ChangeDirectory << 1 << 1 << QByteArray() << true;
    // Setting the current value again must not read anew, since that would lose the selection of
    // b.exe.
    QTest::newRow("same directory") << Action::SameDirectory << 1 << 0 << QByteArray("b.exe") << false;
    QTest::newRow("new mask") << Action::NewMask << 1 << 1 << QByteArray() << false;
    // *.EXE matches the same four files, but it still counts as a new mask: the entries are read
    // again and the selection is lost. Matching ignores case, while the test for an unchanged mask
    // does not.
    QTest::newRow("mask differing in case") << Action::MaskOtherCase << 1 << 1 << QByteArray() << false;
    QTest::newRow("same mask") << Action::SameMask << 1 << 0 << QByteArray("b.exe") << false;
    // clang-format on
}

// Brings the list to the row's starting selection, performs one action, then checks the signal
// count together with directory, file name, selection and current directory, so a signal cannot be
// right while the state behind it is wrong.
void FileListTest::onChange()
{
    QFETCH(Action, action);
    QFETCH(int, selectedBefore);
    QFETCH(int, changes);
    QFETCH(QByteArray, fileName);
    QFETCH(bool, inSecond);

    TempTree first, second;
    const QByteArray one = first.path(), two = second.path();
    for (const char* name : {"a.exe", "b.exe", "c.exe", "d.exe", "readme.txt"})
        QVERIFY(makeFile(one + '/' + name));
    QVERIFY(makeFile(two + "/x.exe"));

    TFileListBox list;
    list.setMask(QStringLiteral("*.exe"));
    list.setDirectory(one);
    QSignalSpy spy(&list, &TFileListBox::OnChange);
    QCOMPARE(list.Count(), 0); // nothing is read before the first showing
    QCOMPARE(spy.count(), 0);
    // For Show the list stays hidden here, because the first showing is itself the action under
    // test.
    if (action != Action::Show) {
        list.show();
        if (selectedBefore >= 0)
            clickRow(&list, selectedBefore);
        // Confirms the starting point: showing alone selects nothing (-1), and the click reached
        // the intended row.
        QCOMPARE(list.ItemIndex(), selectedBefore);
        // Drops the signals of the first showing and of the preparing click; otherwise every row
        // below would count at least one too many.
        spy.clear();
    }

    switch (action) {
    case Action::Show:
        list.show();
        break;
    case Action::ClickOther:
        // Row 2 is c.exe, while this row of the table starts with entry 0 selected, so the click
        // really changes the selection.
        clickRow(&list, 2);
        break;
    case Action::ClickRemembered:
        clickRow(&list, selectedBefore);
        break;
    case Action::KeyDown:
        QTest::keyClick(&list, Qt::Key_Down);
        break;
    case Action::KeyUp:
        QTest::keyClick(&list, Qt::Key_Up);
        break;
    case Action::KeyHome:
        QTest::keyClick(&list, Qt::Key_Home);
        break;
    case Action::KeyEnd:
        QTest::keyClick(&list, Qt::Key_End);
        break;
    case Action::KeyPageDown:
        QTest::keyClick(&list, Qt::Key_PageDown);
        break;
    case Action::KeyPageUp:
        QTest::keyClick(&list, Qt::Key_PageUp);
        break;
    case Action::TypeAhead:
        QTest::keyClicks(&list, QStringLiteral("c"));
        break;
    case Action::ChangeDirectory:
        list.setDirectory(two);
        break;
    case Action::SameDirectory:
        list.setDirectory(one);
        break;
    case Action::NewMask:
        list.setMask(QStringLiteral("*.txt"));
        break;
    case Action::MaskOtherCase:
        list.setMask(QStringLiteral("*.EXE"));
        break;
    case Action::SameMask:
        list.setMask(QStringLiteral("*.exe"));
        break;
    }

    QCOMPARE(int(spy.count()), changes);
    const QByteArray directory = inSecond ? two : one;
    QCOMPARE(list.Directory(), directory);
    // With c.exe expected in the first directory this compares against that directory, a slash and
    // c.exe; with no name expected FileName must be empty, not the bare directory.
    QCOMPARE(list.FileName(), fileName.isEmpty() ? QByteArray() : directory + '/' + fileName);
    QCOMPARE(list.ItemIndex() >= 0, !fileName.isEmpty());
    // The process follows the list: its current directory must be the list's after every action,
    // including those that change nothing.
    QCOMPARE(glyph::currentDirectory(), directory);
    // Every action leaves at least one match: *.txt finds readme.txt and the second directory
    // holds x.exe. An empty list would mean the reading itself went wrong.
    QCOMPARE(lineTexts(&list).isEmpty(), false);
    QVERIFY(log_.reports.isEmpty());
}

// A window's show handler may rely on a filled list: by then both files are counted and the one
// signal has been raised.
void FileListTest::listedBeforeTheWindowsShowHandler()
{
    TempTree dir;
    QVERIFY(makeFile(dir / "one.exe"));
    QVERIFY(makeFile(dir / "two.exe"));
    ShowWatcher window;
    window.list->setDirectory(dir.path());
    window.show();
    QCOMPARE(window.countAtShow, 2);
    QCOMPARE(window.changesAtShow, 1);
    window.hide();
    window.show(); // only the first showing reads
    QCOMPARE(int(window.changes.count()), 1);
}

void FileListTest::masks_data()
{
    // clang-format off
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("listed");

    // Files: a.exe ab.exe B.EXE c.dll noext x.e readme.txt Setup.Exe.bak
    QTest::newRow("one pattern") << "*.exe" << QStringList{"a.exe", "ab.exe", "B.EXE"};
    // Case is ignored in both directions: capitals in the mask find a.exe, and *.exe above finds
    // B.EXE. The order ignores case too, or B.EXE would come before a.exe.
    QTest::newRow("pattern in capitals") << "*.EXE" << QStringList{"a.exe", "ab.exe", "B.EXE"};
    QTest::newRow("two patterns") << "*.exe;*.dll" << QStringList{"a.exe", "ab.exe", "B.EXE", "c.dll"};
    // a.exe fits all three patterns and ab.exe does as well, yet each appears once.
    QTest::newRow("overlapping patterns, each name once")
        << "*.exe;a*;*.EXE" << QStringList{"a.exe", "ab.exe", "B.EXE"};
    QTest::newRow("star dot star takes names without a dot")
        << "*.*" << QStringList{"a.exe", "ab.exe", "B.EXE", "c.dll", "noext", "readme.txt", "Setup.Exe.bak", "x.e"};
    QTest::newRow("question mark is one character") << "?.exe" << QStringList{"a.exe", "B.EXE"};
    // Exactly one character, a dot and three more: ab.exe has two before the dot and x.e only one
    // after it, so both stay out.
    QTest::newRow("question marks") << "?.???" << QStringList{"a.exe", "B.EXE", "c.dll"};
    // Needs an e with a dot somewhere after it. In a.exe and x.e the only dot comes before the e,
    // and noext has none, so the special treatment of *.* does not reach masks that merely end in
    // it.
    QTest::newRow("star in the middle") << "*e*.*" << QStringList{"readme.txt", "Setup.Exe.bak"};
    QTest::newRow("whole name") << "NOEXT" << QStringList{"noext"};
    QTest::newRow("matches nothing") << "*.zip" << QStringList{};
    // The blank belongs to the second pattern, which therefore asks for names starting with a
    // blank, and c.dll is not listed.
    QTest::newRow("blank kept as written") << "*.exe; *.dll" << QStringList{"a.exe", "ab.exe", "B.EXE"};
    // clang-format on
}

// Directory and mask are both set before the first showing, so the filter acts on that single
// reading. The comparison covers the order of the lines as well as their presence.
void FileListTest::masks()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, listed);

    TempTree dir;
    for (const char* name :
         {"a.exe", "ab.exe", "B.EXE", "c.dll", "noext", "x.e", "readme.txt", "Setup.Exe.bak"})
        QVERIFY(makeFile(dir / name));
    TFileListBox list;
    list.setDirectory(dir.path());
    list.setMask(mask);
    list.show();
    QCOMPARE(lineTexts(&list), listed);
}

void FileListTest::entryKinds_data()
{
    // clang-format off
    QTest::addColumn<TFileListBox::TFileType>("fileType");
    QTest::addColumn<QStringList>("listed");

    // Links are judged by their target: link.exe leads to a file and is listed, while the dangling
    // link, the links to a folder and to a device, the pipe and the socket are not.
    QTest::newRow("main window's set: files, links to files, dot-files")
        << MainWindowTypes << QStringList{".hidden.exe", "link.exe", "plain.exe"};
    // Without ftHidden the dot-file drops out; the link to a plain file still counts as normal.
    QTest::newRow("normal files only") << TFileListBox::TFileType(TFileListBox::ftNormal)
                                       << QStringList{"link.exe", "plain.exe"};
    // Folders and links to folders appear in brackets. The folder whose name starts with a dot
    // stays out, as ftHidden is not in this set.
    QTest::newRow("with directories")
        << (TFileListBox::ftNormal | TFileListBox::ftDirectory)
        << QStringList{"[dirlink.exe]", "[folder.exe]", "link.exe", "plain.exe"};
    // clang-format on
}

// Every entry is named *.exe, so the mask passes them all and only the file type decides what is
// listed.
void FileListTest::entryKinds()
{
    QFETCH(TFileListBox::TFileType, fileType);
    QFETCH(QStringList, listed);

    TempTree dir;
    const QByteArray d = dir.path();
    QVERIFY(makeFile(d + "/plain.exe"));
    QVERIFY(makeFile(d + "/.hidden.exe"));
    QVERIFY(makeSymlink("plain.exe", d + "/link.exe"));
    // The target is never created, so there is nothing to classify and no row expects this name.
    QVERIFY(makeSymlink("missing.exe", d + "/dangling.exe"));
    QVERIFY(makeDirectory(d + "/folder.exe"));
    QVERIFY(makeDirectory(d + "/.dotfolder.exe"));
    QVERIFY(makeSymlink("folder.exe", d + "/dirlink.exe"));
    QVERIFY(makeFifo(d + "/pipe.exe"));
    QVERIFY(makeSocket(d + "/socket.exe"));
    QVERIFY(makeSymlink("/dev/null", d + "/device.exe"));

    TFileListBox list;
    list.setDirectory(d);
    list.setMask(QStringLiteral("*.exe"));
    list.setFileType(fileType);
    list.show();
    QCOMPARE(lineTexts(&list), listed);
}

void FileListTest::byteNames_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");

    // 表示.exe in code page 932: the second byte of 表 is 0x5C, a backslash in ASCII.
    QTest::newRow("Shift-JIS") << QByteArray("\x95\x5C\x8E\xA6.exe") << QStringLiteral("表示.exe");
    QTest::newRow("UTF-8") << QByteArray("\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.exe") << QStringLiteral("ソフト.exe");
    // Both characters are ordinary in a Unix file name and must not be taken for a path separator
    // or a drive mark.
    QTest::newRow("backslash and colon") << QByteArray("a\\b:c.exe") << QStringLiteral("a\\b:c.exe");
    // Bytes valid in neither encoding show as one replacement character each. That text cannot be
    // turned back into the name, so FileName has to come from the stored bytes.
    QTest::newRow("neither") << QByteArray("\xFF\xFE.exe") << QStringLiteral("\uFFFD\uFFFD.exe");
    // clang-format on
}

void FileListTest::byteNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);

    TempTree dir;
    QVERIFY(makeFile(dir / name));
    // Sorts ahead of every name under test, which puts that name on row 1 for the click below.
    QVERIFY(makeFile(dir / "0.exe"));
    TFileListBox list;
    list.setDirectory(dir.path());
    list.setMask(QStringLiteral("*.exe"));
    list.show();
    QCOMPARE(lineTexts(&list), (QStringList{QStringLiteral("0.exe"), text}));
    clickRow(&list, 1);
    // Compares bytes, not displayed text: a name rebuilt from the line's text would fail in the
    // Shift-JIS and the undecodable rows.
    QCOMPARE(list.FileName(), dir / name);
}

void FileListTest::fileNameInRoot()
{
    // The root always holds directories; list them to have something to select.
    TFileListBox list;
    list.setDirectory("/");
    list.setFileType(TFileListBox::ftDirectory);
    list.show();
    QVERIFY(list.Count() > 0);
    clickRow(&list, 0);
    const QByteArray fileName = list.FileName();
    // The only slash must be the leading one. Joining the root and a name with another slash would
    // give //name, where the last slash sits at index 1.
    QVERIFY2(fileName.startsWith('/') && fileName.lastIndexOf('/') == 0, fileName.constData());
    QCOMPARE(glyph::currentDirectory(), QByteArray("/"));
}

// A refused directory must leave directory, selection, lines and current directory as they were
// and raise no signal, so an entry is selected first to have something to lose.
void FileListTest::failedDirectoryChangesNothing()
{
    TempTree dir;
    const QByteArray d = dir.path();
    QVERIFY(makeFile(d + "/a.exe"));
    QVERIFY(makeDirectory(d + "/gone"));
    // Created and removed again, so the path is certain not to exist when it is set.
    QVERIFY(::rmdir((d + "/gone").constData()) == 0);
    TFileListBox list;
    list.setDirectory(d);
    list.show();
    clickRow(&list, 0);
    QSignalSpy spy(&list, &TFileListBox::OnChange);

    QVERIFY_THROWS_EXCEPTION(EInOutError, list.setDirectory(d + "/gone"));
    QCOMPARE(list.Directory(), d);
    QCOMPARE(list.FileName(), d + "/a.exe");
    QCOMPARE(lineTexts(&list), QStringList{"a.exe"});
    QCOMPARE(glyph::currentDirectory(), d);
    QCOMPARE(spy.count(), 0);
}

void FileListTest::waitCursor_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("failAt"); // -1: the reading ends normally

    QTest::newRow("100 entries: never") << 100 << -1;
    // Entries are numbered from 0, so of 101 only the last, number 100, is taken under the wait
    // cursor; with 100 entries the highest number is 99 and it never appears.
    QTest::newRow("101 entries: from entry 100") << 101 << -1;
    QTest::newRow("150 entries") << 150 << -1;
    QTest::newRow("failure after entry 100") << 150 << 120;
    QTest::newRow("failure before entry 100") << 150 << 50;
}

void FileListTest::waitCursor()
{
    QFETCH(int, files);
    QFETCH(int, failAt);

    TempTree dir;
    // The slash operator binds before the plus, so the number and extension are appended to a
    // finished path, giving f0.exe, f1.exe and so on.
    for (int i = 0; i < files; ++i)
        QVERIFY(makeFile(dir / "f" + QByteArray::number(i) + ".exe"));
    TFileListBox list;
    list.setDirectory(dir.path());
    // The first showing reads before the observer is installed, so the observer sees only the
    // explicit ReadFileNames call below.
    list.show();
    QCOMPARE(list.Count(), files);

    QList<bool> waiting; // per entry taken: was the wait cursor up?
    list.setEntryObserverForTesting([&](int index) {
        const QCursor* cursor = QApplication::overrideCursor();
        // Recorded before the throw, so the entry that fails is counted too.
        waiting << (cursor && cursor->shape() == Qt::WaitCursor);
        if (index == failAt)
            throw EInOutError(QStringLiteral("read failure"), 5);
    });
    QSignalSpy spy(&list, &TFileListBox::OnChange);
    if (failAt >= 0) {
        QVERIFY_THROWS_EXCEPTION(EInOutError, list.ReadFileNames());
        QCOMPARE(spy.count(), 0);
    } else {
        list.ReadFileNames();
        QCOMPARE(spy.count(), 1);
    }
    // The override cursor must be gone after a failure as well; one left on the stack would keep
    // the whole application showing it.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // After a failure at entry 120 the list still holds all 150 from the earlier reading, not the
    // part read so far.
    QCOMPARE(list.Count(), files);
    // Failing at 120 means entries 0 to 120 were taken, which is 121; of these, 100 to 120 saw the
    // wait cursor. Failing at 50 gives 51 and none did.
    const int taken = failAt >= 0 ? failAt + 1 : files;
    QCOMPARE(int(waiting.size()), taken);
    for (int i = 0; i < taken; ++i)
        QCOMPARE(waiting[i], i >= 100);
}

void FileListTest::tenThousandEntries()
{
    TempTree dir;
    constexpr int Files = 10000;
    // Created from the highest number down, so creation order is the reverse of the expected one.
    // Padding to five digits makes text order equal number order, and the extension alternates:
    // even numbers .exe, odd .dll.
    for (int i = Files - 1; i >= 0; --i)
        QVERIFY(makeFile(dir / "f" + QByteArray::number(i).rightJustified(5, '0')
                         + (i % 2 ? ".dll" : ".exe")));
    // Matches neither pattern, so the count must stay at 10000, not 10001.
    QVERIFY(makeFile(dir / "readme.txt"));
    TFileListBox list;
    list.setDirectory(dir.path());
    list.setMask(QStringLiteral("*.exe;*.dll"));
    list.show();
    QCOMPARE(list.Count(), Files);
    const QStringList texts = lineTexts(&list);
    QCOMPARE(texts.first(), QStringLiteral("f00000.exe"));
    QCOMPARE(texts.last(), QStringLiteral("f09999.dll"));
    // The two extensions must be merged into one order, not listed pattern by pattern. All names
    // are lower case, so the plain string comparison used here agrees with one that ignores case.
    QVERIFY(std::is_sorted(texts.begin(), texts.end()));
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.FileName(), dir / "f09999.dll");
}

void FileListTest::cutNameTooltip_data()
{
    // clang-format off
    QTest::addColumn<QList<QByteArray>>("names"); // the folder's files
    QTest::addColumn<int>("width");                // of the list
    QTest::addColumn<int>("row");                  // the line the pointer rests on
    QTest::addColumn<QString>("tooltip");          // empty: none

    const QByteArray longName = "program-whose-name-is-far-longer-than-the-list-is-wide.exe";
    const QString longText = QString::fromLatin1(longName);
    const QByteArray japanese = QStringLiteral("とても長い名前の日本語のプログラムのファイルです.exe").toUtf8();
    QTest::newRow("short name") << QList<QByteArray>{"a.exe", "b.exe"} << 150 << 1 << QString();
    QTest::newRow("name longer than its line") << QList<QByteArray>{"a.exe", longName} << 150 << 1 << longText;
    QTest::newRow("Japanese name") << QList<QByteArray>{"a.exe", japanese} << 150 << 1
                                   << QString::fromUtf8(japanese);
    // 表示.exe and more in code page 932: the tooltip shows the name as the line does.
    QTest::newRow("Shift-JIS name") << QList<QByteArray>{"a.exe", QByteArray("\x95\x5C\x8E\xA6").repeated(12) + ".exe"}
                                    << 150 << 1 << QStringLiteral("表示").repeated(12) + QStringLiteral(".exe");
    QTest::newRow("first line long, past the list's width")
        << QList<QByteArray>{"0" + longName, "z.exe"} << 150 << 0 << QStringLiteral("0") + longText;
    // What counts is the line's own text, not the widest line in the list, so z.exe gets no
    // tooltip.
    QTest::newRow("short line beside a long first one") << QList<QByteArray>{"0" + longName, "z.exe"} << 150 << 1 << QString();
    // The same long name as above, but it fits in 900 pixels and needs no tooltip.
    QTest::newRow("list wide enough") << QList<QByteArray>{"a.exe", longName} << 900 << 1 << QString();
    // clang-format on
}

void FileListTest::cutNameTooltip()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(int, width);
    QFETCH(int, row);
    QFETCH(QString, tooltip);

    // Tooltips show at once, without fading in.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    TempTree dir;
    for (const QByteArray& name : names)
        QVERIFY(makeFile(dir / name));
    TFileListBox list;
    list.setDirectory(dir.path());
    list.setMask(QStringLiteral("*.exe"));
    list.resize(width, 200);
    list.show();
    // Positions are taken from the list's layout below, so the window has to be on screen at its
    // final size first.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.Count(), int(names.size()));

    // The pointer rests near the start of the line (a long line runs past the list's edge).
    const QRect line = list.visualRect(list.model()->index(row, 0));
    // The horizontal centre of a long line could lie outside the visible area, so the point is
    // five pixels from its left edge.
    const QPoint at(line.left() + 5, line.center().y());
    // Sent straight to the viewport, where item views receive tooltip requests, so the test need
    // not move the pointer or wait for the hover delay.
    QHelpEvent rest(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &rest);
    // No visible tooltip is turned into an empty string, which is how the table marks rows that
    // expect none.
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    // Comes before the comparison because a failing QCOMPARE leaves the function at once.
    QToolTip::hideText();
    QCOMPARE(shown, tooltip);
}

// Creates the application object that the widgets need and then runs the test class.
QTEST_MAIN(FileListTest)
#include "FileListTest.moc"
