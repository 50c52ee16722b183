// The drive list on a mount table the test hands it: entry texts and glyphs, the volume in force
// by whole path components, choosing a volume (the directory remembered per volume), and a choice
// that fails.

#include "platform/system/PathBytes.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TDriveComboBox.h"
#include "platform/vcl/TFileListBox.h"
#include "tests/support/browser/BrowserTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace browsertest;

namespace {

// A table whose volumes the test may change while the drive list holds it.
class FakeMountTable : public glyph::MountTable {
public:
    // Takes a share of the test's vector rather than a copy, so a later push_back by the test
    // shows in the next call to volumes().
    explicit FakeMountTable(std::shared_ptr<std::vector<glyph::MountedVolume>> volumes)
        : volumes_(std::move(volumes))
    {
    }
    // Returns a snapshot by value: a caller holding an earlier result doesn't see later changes
    // until it asks again.
    std::vector<glyph::MountedVolume> volumes() const override { return *volumes_; }

private:
    std::shared_ptr<std::vector<glyph::MountedVolume>> volumes_;
};

// Volumes, by index: 0 "/", 1 gone (optical), 2 home, 3 homework, 4 net, 5 usb.
enum : int { Root, Gone, Home, Homework, Net, Usb };

// The browser: directory list, file list and drive list linked as in the main window, over a
// tree whose folders stand in for mount points.
struct Browser {
    // Members are destroyed in reverse order: the spy goes before the file list it watches, the
    // drive list before the directory list it was given, and the tree last.
    TempTree tree;
    std::shared_ptr<std::vector<glyph::MountedVolume>> volumes =
        std::make_shared<std::vector<glyph::MountedVolume>>();
    TDirectoryListBox dirs;
    TFileListBox files;
    TDriveComboBox drives;
    std::unique_ptr<QSignalSpy> fileChanges;

    // Returns false as soon as a folder can't be made, so callers wrap it in QVERIFY. The table is
    // filled before the drive list receives it, and the spy is created last so that signals from
    // the setup aren't counted.
    bool build()
    {
        // Parents stand before their children. "homeworkx" gets a folder but no table entry: it is
        // there to share the text prefix of "homework" without lying on that volume.
        for (const char* path : {"gone", "home", "home/a", "home/a/b", "homework", "homework/x",
                                 "homeworkx", "net", "usb", "usb/docs"}) {
            if (!makeDirectory(tree / path))
                return false;
        }
        *volumes = {{"/", glyph::VolumeKind::Fixed, {}},
                    {tree / "gone", glyph::VolumeKind::Optical, QStringLiteral("DISC")},
                    {tree / "home", glyph::VolumeKind::Fixed, {}},
                    {tree / "homework", glyph::VolumeKind::Fixed, QStringLiteral("WORK")},
                    {tree / "net", glyph::VolumeKind::Network, {}},
                    {tree / "usb", glyph::VolumeKind::Removable, QStringLiteral("MYSTICK")}};
        drives.setMountTable(std::make_unique<FakeMountTable>(volumes));
        dirs.setDirectory(tree.path());
        dirs.setFileList(&files);
        drives.setDirList(&dirs);
        files.show();
        fileChanges = std::make_unique<QSignalSpy>(&files, &TFileListBox::OnChange);
        return true;
    }

    // The index isn't range-checked; it must be one of the enumerators above, whose order has to
    // match the table filled in build().
    QByteArray volume(int index) const { return (*volumes)[size_t(index)].path; }
};

} // namespace

class DriveListTest : public QObject {
    Q_OBJECT

private:
    ReportLog log_;

private slots:
    // Qt Test runs this after every test function and every data row, so a report from one row
    // can't reach the next one's checks.
    void cleanup() { log_.reports.clear(); }

    void entries();
    void volumeInForce_data();
    void volumeInForce();
    void choosing_data();
    void choosing();
    void choosingTheVolumeInForceDoesNothing();
    void failedChoice_data();
    void failedChoice();
    void readsTheTableAgainWhenDroppedDown();
};

// An entry's text is the mount path, followed by the label in brackets when there is one: "/usb"
// with label MYSTICK ends in "/usb [MYSTICK]", while "/net" without a label stands alone.
void DriveListTest::entries()
{
    Browser browser;
    QVERIFY(browser.build());
    const QString tree = QString::fromUtf8(browser.tree.path());
    QCOMPARE(lineTexts(browser.drives.view()),
             (QStringList{"/", tree + "/gone [DISC]", tree + "/home", tree + "/homework [WORK]",
                          tree + "/net", tree + "/usb [MYSTICK]"}));
    // QIcon has no equality operator, so the glyphs are rendered at 16 x 16 and compared as
    // images.
    auto glyph = [&](int index) { return browser.drives.itemIcon(index).pixmap(16, 16).toImage(); };
    // Both volumes are Fixed, so they must share a glyph. The loop below then compares one volume
    // of each kind used here, 6 pairs in all.
    QCOMPARE(glyph(Home), glyph(Root));
    const QList<QImage> kinds{glyph(Root), glyph(Gone), glyph(Net), glyph(Usb)};
    for (int i = 0; i < kinds.size(); ++i)
        for (int j = i + 1; j < kinds.size(); ++j)
            QVERIFY2(kinds[i] != kinds[j], "each kind has its own glyph");
}

void DriveListTest::volumeInForce_data()
{
    QTest::addColumn<QByteArray>("below"); // the directory list's directory, below the tree
    QTest::addColumn<int>("volume");

    QTest::newRow("a mount point") << QByteArray("/home") << int(Home);
    QTest::newRow("below a mount point") << QByteArray("/home/a/b") << int(Home);
    // As plain text "/homework/x" also begins with "/home"; a first-match or bare text comparison
    // could pick Home.
    QTest::newRow("longest prefix") << QByteArray("/homework/x") << int(Homework);
    // "/homeworkx" begins with "/homework" as text, but its component differs, so "/" remains as
    // the sole match.
    QTest::newRow("whole components only") << QByteArray("/homeworkx") << int(Root);
    QTest::newRow("outside every mount but the root") << QByteArray("") << int(Root);
}

void DriveListTest::volumeInForce()
{
    QFETCH(QByteArray, below);
    QFETCH(int, volume);

    Browser browser;
    QVERIFY(browser.build());
    // The rows carry their own leading slash, hence plain concatenation; the empty row leaves the
    // tree's own path.
    browser.dirs.setDirectory(browser.tree.path() + below);
    QCOMPARE(browser.drives.currentIndex(), volume);
    QCOMPARE(browser.drives.volumeInForce(), browser.volume(volume));
}

void DriveListTest::choosing_data()
{
    QTest::addColumn<Pick>("how");
    QTest::newRow("mouse") << Pick::Mouse;
    QTest::newRow("keyboard") << Pick::Key;
}

void DriveListTest::choosing()
{
    QFETCH(Pick, how);

    Browser browser;
    QVERIFY(browser.build());
    browser.dirs.setDirectory(browser.tree / "home/a/b");
    // Drops the signals from setting the directory, so the count of 1 below belongs to the choice
    // alone.
    browser.fileChanges->clear();

    // A volume not shown before: its mount path.
    QVERIFY(pickEntry(&browser.drives, Homework, how));
    QCOMPARE(browser.dirs.Directory(), browser.volume(Homework));
    QCOMPARE(browser.files.Directory(), browser.volume(Homework));
    QCOMPARE(glyph::currentDirectory(), browser.volume(Homework));
    QCOMPARE(browser.fileChanges->count(), 1);
    QCOMPARE(browser.drives.currentIndex(), int(Homework));

    // Back: the last directory shown on that volume.
    browser.dirs.setDirectory(browser.tree / "homework/x");
    browser.fileChanges->clear();
    QVERIFY(pickEntry(&browser.drives, Home, how));
    // This directory was set through the directory list, not by a choice in the drive list, and is
    // remembered all the same. Falling back to the mount path would give "home" here.
    QCOMPARE(browser.dirs.Directory(), browser.tree / "home/a/b");
    QCOMPARE(browser.files.Directory(), browser.tree / "home/a/b");
    QCOMPARE(glyph::currentDirectory(), browser.tree / "home/a/b");
    QCOMPARE(browser.fileChanges->count(), 1);
    QCOMPARE(browser.drives.currentIndex(), int(Home));
    QVERIFY(log_.reports.isEmpty());
}

void DriveListTest::choosingTheVolumeInForceDoesNothing()
{
    Browser browser;
    QVERIFY(browser.build());
    // A directory below the mount point tells the cases apart: jumping to the mount path would
    // show "home", and rereading "home/a" would raise the change count.
    browser.dirs.setDirectory(browser.tree / "home/a");
    browser.fileChanges->clear();
    QVERIFY(pickEntry(&browser.drives, Home, Pick::Mouse));
    QCOMPARE(browser.dirs.Directory(), browser.tree / "home/a");
    QCOMPARE(browser.fileChanges->count(), 0);
    QCOMPARE(glyph::currentDirectory(), browser.tree / "home/a");
}

void DriveListTest::failedChoice_data()
{
    choosing_data();
}

void DriveListTest::failedChoice()
{
    QFETCH(Pick, how);

    Browser browser;
    QVERIFY(browser.build());
    browser.dirs.setDirectory(browser.tree / "home/a");
    browser.fileChanges->clear();
    // The folder is empty, so rmdir succeeds. The table still lists the volume, which leaves an
    // entry that can be picked but not opened.
    QVERIFY(::rmdir((browser.tree / "gone").constData()) == 0);
    const QStringList lines = lineTexts(&browser.dirs);

    QVERIFY(pickEntry(&browser.drives, Gone, how));
    QCOMPARE(
        log_.reports,
        QStringList{QStringLiteral("フォルダー %1 を開けません。\n指定されたパスが見つかりません.")
                        .arg(QString::fromUtf8(browser.tree / "gone"))});
    QCOMPARE(browser.drives.currentIndex(), int(Gone)); // the drive list alone shows the choice
    // The volume in force follows the directory still shown, not the highlighted entry, so the two
    // differ after a failed choice.
    QCOMPARE(browser.drives.volumeInForce(), browser.volume(Home));
    QCOMPARE(browser.dirs.Directory(), browser.tree / "home/a");
    QCOMPARE(lineTexts(&browser.dirs), lines);
    QCOMPARE(browser.files.Directory(), browser.tree / "home/a");
    QCOMPARE(glyph::currentDirectory(), browser.tree / "home/a");
    QCOMPARE(browser.fileChanges->count(), 0);

    // Choosing the volume in force again puts the drive list back in line, reading nothing.
    log_.reports.clear();
    // The change count isn't cleared before this choice, so the zero below covers both the failed
    // choice and the return.
    QVERIFY(pickEntry(&browser.drives, Home, how));
    QCOMPARE(browser.drives.currentIndex(), int(Home));
    QCOMPARE(browser.dirs.Directory(), browser.tree / "home/a");
    QCOMPARE(browser.fileChanges->count(), 0);
    QVERIFY(log_.reports.isEmpty());
}

void DriveListTest::readsTheTableAgainWhenDroppedDown()
{
    Browser browser;
    QVERIFY(browser.build());
    browser.dirs.setDirectory(browser.tree / "usb/docs");
    // The drive list isn't told of the new volume; it has to find it by asking the table again
    // when the popup opens.
    browser.volumes->push_back({"/zz", glyph::VolumeKind::Removable, QStringLiteral("NEW")});
    browser.drives.showPopup();
    QCOMPARE(browser.drives.count(), 7);
    QCOMPARE(browser.drives.itemText(6), QStringLiteral("/zz [NEW]"));
    // Refilling the list from 6 to 7 entries must keep the selection on the volume that holds
    // "usb/docs".
    QCOMPARE(browser.drives.currentIndex(), int(Usb));
    browser.drives.hidePopup();
}

// The test class is declared in this .cpp file, so its moc output has to be included after it;
// without that, the Q_OBJECT members would be undefined at link time.
QTEST_MAIN(DriveListTest)
#include "DriveListTest.moc"
