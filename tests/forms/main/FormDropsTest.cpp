// Files dropped on the main window: the first local file of the drop is loaded as it is named
// (a folder too), a name is cut to what the path buffer holds, a failing load reaches the error
// report, every drop handle is finished exactly once, and the file browser stays as it was.

#include "tests/support/forms/FormHarness.h"

#include "platform/shell/DropFiles.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TStatusBar.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <climits>

namespace {

// The status line the form is expected to show: status(3, "three.exe") gives an ideographic space,
// "3個のアイコン" and the name. The name is inserted last, so a percent sign in it is not taken for a
// placeholder.
QString status(int count, const QString& name)
{
    return QStringLiteral("\u3000%1個のアイコン %2").arg(count).arg(name);
}

// Builds the URL from the raw bytes of a path, so names that are not valid UTF-8 keep their bytes.
// Everything but unreserved characters and the slash is percent-encoded, "sub folder" becoming
// "sub%20folder", and TolerantMode reads those sequences as encoded bytes; DecodedMode would take
// the percent sign literally.
QUrl fileUrl(const QByteArray& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

// How the form answered the two events; both stay false unless it accepts.
struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};

// A drag that enters the window over the large-icon view and is dropped there.
DropResult drop(TForm1& form, const QList<QUrl>& urls)
{
    // The events only point to this object and do not own it, so it has to outlive both sendEvent
    // calls.
    QMimeData mime;
    mime.setUrls(urls);
    // The events go straight to the form, so the point inside the view is converted to the form's
    // coordinates.
    const QPointF at = QPointF(form.ListView1->mapTo(&form, QPoint(10, 10)));
    DropResult result;
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    result.enterAccepted = enter.isAccepted();
    // Sent even when the enter event was refused, which a window system would not do, so the
    // form's handling of the drop itself is tested for refused URLs too.
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &dropped);
    // A move is offered as well, but only a copy counts as accepted: after a move the source of a
    // drag may delete its files.
    result.dropAccepted = dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    return result;
}

// What a drop must not change.
struct Browser {
    QByteArray directory, files, current;
    int index;
    // Takes a snapshot of the form's two directory settings, the selected row and the process's
    // current directory. Tests take one before and one after a drop and compare them.
    explicit Browser(const TForm1& form)
        : directory(form.DirectoryListBox1->Directory()), files(form.FileListBox1->Directory()),
          current(QFile::encodeName(QDir::currentPath())), index(form.FileListBox1->ItemIndex())
    {
    }
    // Defaulted, so a member added later takes part in the comparison by itself.
    bool operator==(const Browser&) const = default;
};

// First row whose displayed text equals the name, or -1 if there is none; callers check for that
// before clicking.
int rowOf(TFileListBox* list, const QString& name)
{
    for (int row = 0; row < list->Count(); ++row)
        if (list->model()->index(row, 0).data().toString() == name)
            return row;
    return -1;
}

// Sends a real click to the middle of the row, so the list's own mouse handling decides whether a
// file is loaded. Nothing is scrolled, so the row must already be visible.
void clickRow(TFileListBox* list, int row)
{
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// The fixtures are built once: files to drop in one folder, files to browse in another, so a
// browser that followed a drop would show a different directory. The tests then compare the form's
// status line, icon counts and Browser snapshots around each drop.
class FormDropsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;     // the dropped files
    QTemporaryDir browsed_; // the folder the file browser shows
    // Paths in the file system's encoding: a file with three icons, one with a single icon, and an
    // empty folder.
    QByteArray three_, single_, folder_;
    QString previousCurrent_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid() && browsed_.isValid());
        three_ = harness::writeThreeIcons(dir_.path());
        std::vector<fixture::Group> one{{uint16_t(1), {harness::iconImage(0, 32)}}};
        single_ = QFile::encodeName(dir_.filePath(QStringLiteral("single.dll")));
        fixture::writeFile(single_.toStdString(), fixture::buildPe(one).bytes);
        folder_ = QFile::encodeName(dir_.filePath(QStringLiteral("sub folder")));
        // The space in the folder's name makes the drop depend on correct decoding of the URL.
        QVERIFY(QDir().mkdir(QFile::decodeName(folder_)));
        harness::writeThreeIcons(browsed_.path(), QStringLiteral("a.exe"));
        fixture::writeFile(
            QFile::encodeName(browsed_.filePath(QStringLiteral("b.dll"))).toStdString(),
            fixture::buildPe(one).bytes);
        // Remembered before the change on the next line, so that cleanupTestCase can go back.
        previousCurrent_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(browsed_.path()));
    }

    // Runs before the members are destroyed, so the process has left browsed_ by the time that
    // folder is deleted.
    void cleanupTestCase() { QDir::setCurrent(previousCurrent_); }

    void drops_data()
    {
        // clang-format off
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("failLoad");
        QTest::addColumn<bool>("delivered"); // reaches the form as a dropped-files message
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<int>("items");
        QTest::addColumn<QStringList>("reports");

        // What the status line still says when a drop is ignored.
        const QString before = status(1, QStringLiteral("single.dll")); // loaded before each drop
        const QUrl remote(QStringLiteral("https://example.org/files/three.exe"));
        QByteArray longPath = QFile::encodeName(dir_.path()) + '/' + QByteArray(PATH_MAX + 100, 'n') + ".exe";
        // One byte of a PATH_MAX buffer is kept for the terminating null. With PATH_MAX 4096 and a
        // 20-byte folder path, 4095 bytes remain: the folder, a slash and 4074 times "n", with the
        // extension cut off.
        const QByteArray cut = longPath.left(PATH_MAX - 1);
        const QString cutName = QString::fromLatin1(cut.mid(cut.lastIndexOf('/') + 1));

        QTest::newRow("one file") << QList<QUrl>{fileUrl(three_)} << false << true
                                  << status(3, "three.exe") << 3 << QStringList();
        QTest::newRow("several files: the first")
            << QList<QUrl>{fileUrl(three_), fileUrl(single_)} << false << true << status(3, "three.exe") << 3
            << QStringList();
        // The folder comes first and holds no icons, so 0 items shows that the first local entry
        // is taken, not the first one that has icons.
        QTest::newRow("several files, other order")
            << QList<QUrl>{fileUrl(folder_), fileUrl(three_)} << false << true << status(0, "sub folder")
            << 0 << QStringList();
        QTest::newRow("a folder") << QList<QUrl>{fileUrl(folder_)} << false << true << status(0, "sub folder")
                                  << 0 << QStringList();
        QTest::newRow("a remote URL") << QList<QUrl>{remote} << false << false << before << 1 << QStringList();
        // The remote URL is passed over rather than ending the search, so the local file behind it
        // is loaded.
        QTest::newRow("remote, then local")
            << QList<QUrl>{remote, fileUrl(three_)} << false << true << status(3, "three.exe") << 3
            << QStringList();
        QTest::newRow("name longer than the path buffer")
            << QList<QUrl>{fileUrl(longPath)} << false << true << status(0, cutName) << 0 << QStringList();
        // Adding fails at position 1, after position 0 went in, so each view holds 1 item while
        // the status line already names the file with its 3 icons.
        QTest::newRow("the load fails")
            << QList<QUrl>{fileUrl(three_)} << true << true << status(3, "three.exe") << 1
            << QStringList{QStringLiteral("システム リソースが足りません.")};
        // clang-format on
    }

    void drops()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, failLoad);
        QFETCH(bool, delivered);
        QFETCH(QString, statusLine);
        QFETCH(int, items);
        QFETCH(QStringList, reports);

        TForm1 form;
        QVERIFY(harness::showActive(form));
        form.FileListBox1->setCurrentIndex(form.FileListBox1->model()->index(0, 0));
        // Loaded after the row is selected, so single.dll is what the form shows before the drop,
        // whatever the selection did.
        form.LoadIconsFromFile(single_);
        const Browser browser(form);
        // Without a selected row the later comparison could not notice a drop that cleared the
        // selection.
        QVERIFY(browser.index >= 0);

        harness::Reports seen; // restores the sink on return
        // Stays -1 if no report comes, which cannot be mistaken for a real handle count.
        long liveAtReport = -1;
        // Replaces the plain sink with one that also notes how many drop handles are open at the
        // moment of the report.
        Application->setReportSinkForTesting([&](const QString&, const QString& text) {
            seen.texts << text;
            liveAtReport = glyph::liveDropHandleCount();
        });
        if (failLoad)
            TImageList::setAddFaultForTesting([](int position) {
                if (position == 1)
                    throw EOutOfResources();
            });
        // The counter runs on across rows, so only its growth during this drop is compared.
        const long finishes = glyph::dragFinishCount();
        const DropResult result = drop(form, urls);
        // Cleared before the first check, since a failing QCOMPARE returns at once and would leave
        // the fault active for the next row.
        TImageList::setAddFaultForTesting({});

        QCOMPARE(result.enterAccepted, delivered);
        QCOMPARE(result.dropAccepted, delivered);
        QCOMPARE(glyph::dragFinishCount() - finishes, delivered ? 1 : 0);
        // Together with the finish count this catches both a handle left open and one finished
        // twice.
        QCOMPARE(glyph::liveDropHandleCount(), 0);
        QCOMPARE(form.StatusBar1->SimpleText(), statusLine);
        QCOMPARE(form.ListView1->Items()->Count(), items);
        QCOMPARE(form.ListView2->Items()->Count(), items);
        QCOMPARE(seen.texts, reports);
        if (!reports.isEmpty())
            QCOMPARE(liveAtReport, 0); // reported after the drop was finished
        QVERIFY(Browser(form) == browser);
    }

    // A drop does not count as a choice in the file list: clicking its selected entry again
    // loads nothing, choosing another entry loads that one.
    void fileListAfterADrop()
    {
        TForm1 form;
        QVERIFY(harness::showActive(form));
        const QByteArray browsed = QFile::encodeName(browsed_.path());
        // Set explicitly so the test does not depend on where a new form starts browsing; the next
        // check shows that the file list follows.
        form.DirectoryListBox1->setDirectory(browsed);
        QCOMPARE(form.FileListBox1->Directory(), browsed);
        TFileListBox* files = form.FileListBox1;
        const int a = rowOf(files, QStringLiteral("a.exe"));
        const int b = rowOf(files, QStringLiteral("b.dll"));
        QVERIFY(a >= 0 && b >= 0);

        clickRow(files, a);
        QCOMPARE(form.StatusBar1->SimpleText(), status(3, "a.exe"));
        // Taken after the click, so it includes a.exe as the selected row.
        const Browser browser(form);

        QVERIFY(drop(form, {fileUrl(folder_)}).dropAccepted);
        QCOMPARE(form.StatusBar1->SimpleText(), status(0, "sub folder"));
        QVERIFY(Browser(form) == browser);

        // a.exe is still the selected row, so this click is no change of choice: the dropped
        // folder's status and its 0 icons must stay. If the drop had reset the list's idea of the
        // last choice, 3 icons would be back.
        clickRow(files, a);
        QCOMPARE(form.StatusBar1->SimpleText(), status(0, "sub folder"));
        QCOMPARE(form.ListView1->Items()->Count(), 0);

        // Shows that the list still reacts after the drop: b.dll is a new choice and brings its 1
        // icon.
        clickRow(files, b);
        QCOMPARE(form.StatusBar1->SimpleText(), status(1, "b.dll"));
        QCOMPARE(form.ListView1->Items()->Count(), 1);
        QCOMPARE(QDir::currentPath(), browsed_.path());
    }
};

GLYPH_FORM_TEST_MAIN(FormDropsTest)
#include "FormDropsTest.moc"
