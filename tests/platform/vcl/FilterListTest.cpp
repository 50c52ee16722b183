// The filter list: descriptions shown, the first entry selected without being applied, and a
// choice by mouse or key setting the file list's mask (re-reading only when it differs).

#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TFilterComboBox.h"
#include "tests/support/browser/BrowserTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace browsertest;

namespace {

// Descriptions and masks alternate between the bars, which makes four entries, indexed 0 to 3. The
// rows below pick by these indexes and name the masks, so reordering the entries means changing
// the rows too.
const QString MainWindowFilter = QStringLiteral(
    "exe,dllファイル (*.exe;*.dll)|*.exe;*.dll|exeファイル (*.exe)|*.exe|dllファイル (*.dll)|*.dll|"
    "すべてのファイル (*.*)|*.*");

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus _data. Every run
// builds its own folder, file list and combo box, so no row depends on another.
class FilterListTest : public QObject {
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void choosing_data();
    void choosing();
    void failedChoiceShowsMaskInForce_data();
    void failedChoiceShowsMaskInForce();
};

void FilterListTest::entries_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("masks");

    QTest::newRow("main window") << MainWindowFilter
                                 << QStringList{"exe,dllファイル (*.exe;*.dll)",
                                                "exeファイル (*.exe)", "dllファイル (*.dll)",
                                                "すべてのファイル (*.*)"}
                                 << QStringList{"*.exe;*.dll", "*.exe", "*.dll", "*.*"};
    // Three parts, so the last description has no mask after it: "Everything" is expected as a
    // second entry with "*.*", not dropped.
    QTest::newRow("description without a mask")
        << "Programs|*.exe|Everything" << QStringList{"Programs", "Everything"}
        << QStringList{"*.exe", "*.*"};
}

void FilterListTest::entries()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, masks);

    TempTree dir;
    TFileListBox files;
    files.setDirectory(dir.path());
    // This mask is in neither filter, so Mask() would give it away if the first entry were
    // applied.
    files.setMask(QStringLiteral("*.txt"));
    files.show();
    // Created after the list is set up, so that the setup isn't counted, and before the box is
    // connected and filled, so that a change caused by either step is.
    QSignalSpy changes(&files, &TFileListBox::OnChange);
    TFilterComboBox filters;
    filters.setFileList(&files);
    filters.setFilter(filter);

    QCOMPARE(lineTexts(filters.view()), descriptions);
    QCOMPARE(filters.currentIndex(), 0);
    for (int i = 0; i < filters.count(); ++i)
        QCOMPARE(filters.itemData(i).toString(), masks[i]);
    QCOMPARE(filters.Mask(), masks.first());
    QCOMPARE(files.Mask(), QStringLiteral("*.txt")); // selected, not applied
    QCOMPARE(changes.count(), 0);
}

void FilterListTest::choosing_data()
{
    QTest::addColumn<Pick>("how");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("changes");

    // The file list starts with the first entry's mask, "*.exe;*.dll".
    QTest::newRow("key to the next entry") << Pick::Key << 1 << "*.exe" << 1;
    QTest::newRow("mouse on the last entry") << Pick::Mouse << 3 << "*.*" << 1;
    QTest::newRow("mouse on the entry in force") << Pick::Mouse << 0 << "*.exe;*.dll" << 0;
}

void FilterListTest::choosing()
{
    QFETCH(Pick, how);
    QFETCH(int, entry);
    QFETCH(QString, mask);
    QFETCH(int, changes);

    ReportLog log;
    TempTree dir;
    TFileListBox files;
    files.setDirectory(dir.path());
    // The same mask as entry 0, so box and list agree before the pick and choosing entry 0 leaves
    // nothing to change.
    files.setMask(QStringLiteral("*.exe;*.dll"));
    files.show();
    // Declared after the list it is given, so it is destroyed first and doesn't outlive it.
    TFilterComboBox filters;
    filters.setFilter(MainWindowFilter);
    filters.setFileList(&files);
    // Attached last, so that only the pick counts: entry 1 takes the mask from "*.exe;*.dll" to
    // "*.exe", one change.
    QSignalSpy spy(&files, &TFileListBox::OnChange);

    QVERIFY(pickEntry(&filters, entry, how));
    QCOMPARE(filters.currentIndex(), entry);
    QCOMPARE(files.Mask(), mask);
    QCOMPARE(int(spy.count()), changes);
    QVERIFY(log.reports.isEmpty());
}

void FilterListTest::failedChoiceShowsMaskInForce_data()
{
    QTest::addColumn<Pick>("how");
    QTest::addColumn<int>("entry");
    QTest::newRow("key to the next entry") << Pick::Key << 1;
    QTest::newRow("mouse on the last entry") << Pick::Mouse << 3;
}

void FilterListTest::failedChoiceShowsMaskInForce()
{
    // The folder shown is deleted from outside: the new mask cannot be applied, the error is
    // reported, and the box goes back to the entry whose mask the file list still uses.
    QFETCH(Pick, how);
    QFETCH(int, entry);

    ReportLog log;
    TempTree dir;
    // A subfolder, so that its parent is still there to be opened at the end.
    const QByteArray shown = dir / "shown";
    QVERIFY(makeDirectory(shown));
    QVERIFY(makeFile(shown + "/a.exe"));
    TFileListBox files;
    files.setDirectory(shown);
    files.setMask(QStringLiteral("*.exe;*.dll"));
    files.show();
    TFilterComboBox filters;
    filters.setFilter(MainWindowFilter);
    filters.setFileList(&files);
    // rmdir removes only an empty folder, so the file has to go first.
    QVERIFY(QFile::remove(QString::fromLocal8Bit(shown + "/a.exe")));
    QVERIFY(QDir().rmdir(QString::fromLocal8Bit(shown)));

    QVERIFY(pickEntry(&filters, entry, how));
    QCOMPARE(log.reports.size(), 1);
    QCOMPARE(files.Mask(), QStringLiteral("*.exe;*.dll"));
    // The pick aimed at entry 1 or 3, so index 0 means the box was put back.
    QCOMPARE(filters.currentIndex(), 0);
    QCOMPARE(filters.Mask(), files.Mask());

    // Another folder opened afterwards is read with the mask that the box shows.
    files.setDirectory(dir.path());
    QCOMPARE(files.Mask(), filters.Mask());
}

// The class is declared in a .cpp file, so the moc output that Q_OBJECT needs is included below.
QTEST_MAIN(FilterListTest)
#include "FilterListTest.moc"
