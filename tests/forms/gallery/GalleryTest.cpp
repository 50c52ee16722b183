// The folder gallery in the main window's process: the File menu's command, the files it reads
// (the file list's mask, subfolders or not, FIFOs and link loops skipped, a crafted file bounded),
// its counts, the ways to stop it, an icon shown in the main window, an icon saved from the context
// menu as the main window saves it, icons drawn from the image chosen for the pixels their place
// covers, and the images held within their budget however many icons the tree holds.

#include "forms/gallery/Gallery.h"
#include "forms/main/Main.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TStatusBar.h"
#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/forms/FormHarness.h"
#include "tests/support/forms/SaveDialogScript.h"
#include "tests/support/icons/IconTestSupport.h"
#include "tests/support/tools/ToolRun.h"

#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace icontest;

namespace {

// Each size of the test icons in a colour of its own: the colour drawn tells which image was
// chosen.
constexpr uint32_t kColour16 = 0xFFCC0000, kColour32 = 0xFF00AA00, kColour48 = 0xFF0000CC,
                   kColour96 = 0xFFCCCC00;

fixture::Group sized(uint16_t id)
{
    return group(id, {image(16, 16, 32, kColour16), image(32, 32, 32, kColour32),
                      image(48, 48, 32, kColour48), image(96, 96, 32, kColour96)});
}

std::vector<uint8_t> program(int icons)
{
    std::vector<fixture::Group> groups;
    for (int k = 0; k < icons; ++k)
        groups.push_back(sized(uint16_t(k + 1)));
    return fixture::buildPe(groups).bytes;
}

QString put(const QString& root, const QString& relative, const std::vector<uint8_t>& bytes)
{
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    fixture::writeFile(QFile::encodeName(path).toStdString(), bytes);
    return path;
}

// Waits until the gallery's scan has ended and its last files are shown.
bool waitDone(TIconGallery* gallery, int timeoutMs = 30000)
{
    return QTest::qWaitFor(
        [&] {
            const QString text = gallery->CountsLabel1->text();
            return text.contains(QStringLiteral("（完了）"))
                   || text.contains(QStringLiteral("（中止）"));
        },
        timeoutMs);
}

QStringList sectionTexts(const glyph::IconGalleryModel& model)
{
    QStringList texts;
    for (size_t s = 0; s < model.sectionCount(); ++s)
        texts << model.section(s).text + QStringLiteral(":%1").arg(model.section(s).icons.size());
    return texts;
}

// The crafted file: 5,000 groups that all name one 512 px PNG. Rendered at the gallery's size
// each costs a scaling of the whole image: its budget draws about a hundred and fifty, the rest
// are blank, and the file costs a fraction of a second.
std::vector<uint8_t> crafted()
{
    return fixture::attack::groupsSharingPng(5000, 512).bytes;
}

} // namespace

class GalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(tree_.isValid());
        const QString root = tree_.path();
        put(root, "top.exe", program(2));
        put(root, "sub/two.dll", program(3));
        put(root, "sub/deeper/one.exe", program(1));
        put(root, "noicons.dll", fixture::buildPe({}).bytes);
        put(root, "readme.txt", {'h', 'i', '\n'});
        put(root, "pic.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
        put(root, ".hidden/h.exe", program(1));
        put(root, "crafted.exe", crafted());
        const QByteArray r8 = QFile::encodeName(root);
        QVERIFY(::mkfifo((r8 + "/x.exe").constData(), 0644) == 0);
        QVERIFY(::symlink("loop.exe", (r8 + "/loop.exe").constData()) == 0);
        QVERIFY(::symlink("..", (r8 + "/sub/back").constData()) == 0);
        QVERIFY(QDir::setCurrent(root));
    }

    void init()
    {
        QVERIFY(QDir::setCurrent(tree_.path())); // the browser starts in the tree
        form_ = std::make_unique<TForm1>();
        QVERIFY(harness::showActive(*form_));
    }

    void cleanup()
    {
        form_.reset();
        QVERIFY(QDir::setCurrent(tree_.path())); // out of the folders a test made and removes
    }

    // The command stands after the saving commands and before the separator, and is there
    // whether an icon is selected or not.
    void menuCommand()
    {
        const QList<QAction*> actions = form_->File1->actions();
        const qsizetype at = actions.indexOf(form_->FolderIcons1);
        QVERIFY(at > actions.indexOf(form_->SaveAsIcon1));
        QCOMPARE(actions.value(at + 1), form_->N1);
        QCOMPARE(form_->FolderIcons1->text(), QStringLiteral("フォルダのアイコン一覧(&G)..."));
        form_->File1Click();
        QVERIFY(!form_->SaveAsIcon1->isEnabled());
        QVERIFY(form_->FolderIcons1->isEnabled());
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(gallery && gallery->isVisible());
        QCOMPARE(gallery->folder(), QFile::encodeName(tree_.path()));
        QVERIFY(gallery->parentWidget() == form_.get());
        QCOMPARE(gallery->windowTitle(),
                 QStringLiteral("フォルダのアイコン一覧 - ") + tree_.path());
        QVERIFY(waitDone(gallery));
    }

    void counts_data()
    {
        // clang-format off
        QTest::addColumn<QString>("mask"); // the file list's
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("icons");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("sections");
        // Skipped: the FIFO x.exe (never opened) and the link loop.exe that names itself. Not
        // read: .hidden (a hidden folder), sub/back (a link to a folder).
        QTest::newRow("*.exe;*.dll, subfolders")
            << "*.exe;*.dll" << true << 5 << 5006 << 2
            << QStringList({"crafted.exe:5000", "sub/deeper/one.exe:1", "sub/two.dll:3", "top.exe:2"});
        QTest::newRow("*.exe;*.dll, this folder") << "*.exe;*.dll" << false << 3 << 5002 << 2
                                                  << QStringList({"crafted.exe:5000", "top.exe:2"});
        QTest::newRow("*.dll, subfolders") << "*.dll" << true << 2 << 3 << 0 << QStringList({"sub/two.dll:3"});
        QTest::newRow("*.*, this folder")
            << "*.*" << false << 5 << 5003 << 2 << QStringList({"crafted.exe:5000", "pic.ico:1", "top.exe:2"});
        // clang-format on
    }

    void counts()
    {
        QFETCH(QString, mask);
        QFETCH(bool, subfolders);
        QFETCH(int, read);
        QFETCH(int, icons);
        QFETCH(int, skipped);
        QFETCH(QStringList, sections);
        form_->FileListBox1->setMask(mask);
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(gallery);
        if (gallery->SubfoldersCheckBox1->isChecked() != subfolders)
            gallery->SubfoldersCheckBox1->setChecked(subfolders); // reads afresh
        QVERIFY(waitDone(gallery));
        const glyph::FolderIconScan::Counts counts = gallery->counts();
        QCOMPARE(int(counts.read), read);
        QCOMPARE(int(counts.icons), icons);
        QCOMPARE(int(counts.skipped), skipped);
        QCOMPARE(int(counts.found), read);
        QCOMPARE(sectionTexts(*gallery->model()), sections);
        QCOMPARE(gallery->CountsLabel1->text(),
                 QStringLiteral("読んだファイル %1 個　アイコン %2 個　スキップ %3 個（完了）")
                     .arg(read)
                     .arg(icons)
                     .arg(skipped));
        QCOMPARE(gallery->ProgressBar1->value(), gallery->ProgressBar1->maximum());
        QVERIFY(!gallery->StopButton1->isEnabled());
    }

    void stop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("closing the window") << "close";
    }

    // A tree of crafted files, each costing a whole budget: stopped at once, the scan ends
    // without reading them all.
    void stop()
    {
        QFETCH(QString, how);
        QTemporaryDir slow;
        QVERIFY(slow.isValid());
        const std::vector<uint8_t> bytes = crafted();
        for (int i = 0; i < 16; ++i)
            put(slow.path(), QStringLiteral("f%1.exe").arg(i), bytes);
        form_->DirectoryListBox1->setDirectory(QFile::encodeName(slow.path()));
        form_->FolderIcons1->trigger();
        QPointer<TIconGallery> gallery = form_->gallery();
        QVERIFY(gallery && gallery->scanning());
        if (how == "button") {
            QTest::mouseClick(gallery->StopButton1, Qt::LeftButton);
        } else if (how == "escape") {
            QTest::keyClick(gallery->GalleryView1, Qt::Key_Escape);
            QVERIFY(gallery->isVisible()); // the first Escape stops, the window stays
        } else {
            gallery->close();
            QVERIFY(QTest::qWaitFor([&] { return gallery.isNull(); },
                                    30000)); // gone, its threads ended
            return;
        }
        QVERIFY(waitDone(gallery));
        QVERIFY(gallery->CountsLabel1->text().endsWith(QStringLiteral("（中止）")));
        QVERIFY2(gallery->counts().read < 16, qPrintable(gallery->CountsLabel1->text()));
        QVERIFY(!gallery->StopButton1->isEnabled());
        if (how == "escape") {
            QTest::keyClick(gallery->GalleryView1, Qt::Key_Escape);
            QVERIFY(
                QTest::qWaitFor([&] { return gallery.isNull(); }, 5000)); // the second closes it
        }
    }

    void showInMainWindow_data()
    {
        // clang-format off
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("maskAfter"); // the file list's mask when the icon is shown
        QTest::newRow("Enter") << "enter" << "*.exe;*.dll";
        QTest::newRow("double click") << "double" << "*.exe;*.dll";
        QTest::newRow("context menu") << "menu" << "*.exe;*.dll";
        QTest::newRow("a file the file list no longer shows") << "enter" << "*.exe";
        // clang-format on
    }

    // The icon's file is shown in the main window as if the user had walked to it: the folder
    // opened in the directory list, the file selected in the file list and loaded, the icon
    // selected in the large-icon view, which has the focus.
    void showInMainWindow()
    {
        QFETCH(QString, how);
        QFETCH(QString, maskAfter);
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(waitDone(gallery));
        glyph::IconGalleryModel& model = *gallery->model();
        const QStringList texts = sectionTexts(model);
        const qsizetype s = texts.indexOf("sub/two.dll:3");
        QVERIFY(s >= 0);
        const glyph::IconGalleryView::Position position{&model.section(size_t(s)), 2};
        gallery->GalleryView1->setCurrent(position);
        form_->FileListBox1->setMask(maskAfter);
        glyph::IconGalleryView* view = gallery->GalleryView1;
        if (how == "enter") {
            QTest::keyClick(view, Qt::Key_Return);
        } else if (how == "double") {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                               view->cellRect(position).center());
        } else {
            gallery->ShowInMainWindow1->trigger();
        }
        const QByteArray path = QFile::encodeName(tree_.path() + "/sub/two.dll");
        QCOMPARE(form_->DirectoryListBox1->Directory(), QFile::encodeName(tree_.path() + "/sub"));
        if (maskAfter.contains("*.dll"))
            QCOMPARE(form_->FileListBox1->FileName(), path);
        else
            QCOMPARE(form_->FileListBox1->ItemIndex(), -1); // not listed: loaded as a dropped file
        QCOMPARE(form_->StatusBar1->SimpleText(), QStringLiteral("\u30003個のアイコン two.dll"));
        QCOMPARE(form_->ListView1->Items()->Count(), 3);
        QVERIFY(form_->ListView1->Selected());
        QCOMPARE(form_->ListView1->Selected()->Index(), 2);
        QCOMPARE(form_->ActiveControl(), form_->ListView1);
        QVERIFY(form_->HasSelectedIcon());
    }

    void contextMenuOnTheIcon()
    {
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(waitDone(gallery));
        glyph::IconGalleryView* view = gallery->GalleryView1;
        const glyph::IconGalleryView::Position first{&gallery->model()->section(0), 0};
        QPoint asked;
        connect(view, &glyph::IconGalleryView::contextMenuRequested, this,
                [&](QPoint at) { asked = at; });
        // The right button makes the icon under it current and asks there.
        const QPoint at = view->cellRect(first).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        QCOMPARE(view->current(), first);
        QCOMPARE(asked, view->viewport()->mapToGlobal(at));
        QTRY_VERIFY(gallery->PopupMenu1->isVisible());
        QCOMPARE(gallery->PopupMenu1->actions().first(), gallery->ShowInMainWindow1);
        gallery->PopupMenu1->close();
    }

    void saveFromTheContextMenu_data()
    {
        // clang-format off
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("replaced"); // the file replaced since the scan
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("tool");     // the tool's option for the same output
        QTest::addColumn<QString>("toolFile"); // and the file it writes for icon 3
        QTest::newRow("PNG") << "SaveAsPng1" << false << "two-3.png" << "--png-all" << "3-96x96-32.png";
        QTest::newRow("original icon") << "SaveOriginal1" << false << "two-3.ico" << "--ico" << "3.ico";
        QTest::newRow("PNG of a file replaced since") << "SaveAsPng1" << true << "two-3.png" << "" << "";
        QTest::newRow("original icon of a file replaced since") << "SaveOriginal1" << true << "two-3.ico" << "" << "";
        // clang-format on
    }

    // The main window's commands for the icon as the file holds it, on the gallery's current
    // icon: the save dialog proposes the file's name and the icon's number, and the file written
    // is byte for byte the tool's for that icon; a file replaced since the scan is reported and
    // nothing is written.
    void saveFromTheContextMenu()
    {
        QFETCH(QString, command);
        QFETCH(bool, replaced);
        QFETCH(QString, proposed);
        QFETCH(QString, tool);
        QFETCH(QString, toolFile);
        QTemporaryDir folder, target;
        QVERIFY(folder.isValid() && target.isValid());
        const QString file = put(folder.path(), "two.dll", program(3));
        form_->DirectoryListBox1->setDirectory(QFile::encodeName(folder.path()));
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(waitDone(gallery));
        QCOMPARE(gallery->PopupMenu1->actions(),
                 (QList<QAction*>{gallery->ShowInMainWindow1, gallery->N1, gallery->SaveAsPng1,
                                  gallery->SaveOriginal1}));
        QCOMPARE(gallery->SaveAsPng1->text(), QStringLiteral("PNGとして保存(&P)..."));
        QCOMPARE(gallery->SaveOriginal1->text(), QStringLiteral("元のアイコンを保存(&O)..."));
        gallery->GalleryView1->setCurrent({&gallery->model()->section(0), 2});
        if (replaced) {
            QTest::qWait(20); // a modification time of its own
            put(folder.path(), "two.dll", program(4));
        }
        QVERIFY(QDir::setCurrent(target.path())); // where the dialog opens
        harness::Reports reports;
        const harness::Seen seen =
            harness::run(gallery->findChild<QAction*>(command), harness::Script{});
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        QCOMPARE(seen.proposed, proposed);
        QCOMPARE(seen.directory, target.path());
        if (replaced) {
            QCOMPARE(reports.texts.size(), 1);
            QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QCOMPARE(reports.texts, QStringList());
        QFile saved(target.filePath(proposed));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QTemporaryDir out;
        QCOMPARE(run({tool, out.path(), "--icon", "3", file}).status, 0);
        QFile expected(out.filePath(toolFile));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QByteArray bytes = expected.readAll();
        QVERIFY(bytes.size() > 64);
        QCOMPARE(saved.readAll(), bytes);
    }

    void crispAtEveryScale_data()
    {
        QTest::addColumn<int>("sizeEntry");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<uint>("colour");
        QTest::newRow("32 at 100 %") << 0 << 1.0 << 32 << uint(kColour32);
        QTest::newRow("48 at 100 %") << 1 << 1.0 << 48 << uint(kColour48);
        QTest::newRow("32 at 150 %") << 0 << 1.5 << 48 << uint(kColour48);
        QTest::newRow("32 at 200 %") << 0 << 2.0 << 64 << uint(kColour96);
        QTest::newRow("48 at 150 %") << 1 << 1.5 << 72 << uint(kColour96);
        QTest::newRow("48 at 200 %") << 1 << 2.0 << 96 << uint(kColour96);
    }

    // Each icon drawn from the image chosen for the pixels its place covers, rendered at that
    // size (the 16 px image is never stretched).
    void crispAtEveryScale()
    {
        QFETCH(int, sizeEntry);
        QFETCH(qreal, ratio);
        QFETCH(int, pixels);
        QFETCH(uint, colour);
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(waitDone(gallery));
        gallery->SizeComboBox1->setCurrentIndex(sizeEntry);
        gallery->GalleryView1->setPixelRatioForTesting(ratio);
        glyph::IconGalleryModel& model = *gallery->model();
        const qsizetype s = sectionTexts(model).indexOf("top.exe:2");
        QVERIFY(s >= 0);
        gallery->GalleryView1->setCurrent({&model.section(size_t(s)), 0});
        QTRY_COMPARE(model.pixels(), pixels);
        QTRY_VERIFY(!model.section(size_t(s)).icons[0].image.isNull());
        const QImage image = model.section(size_t(s)).icons[0].image;
        QCOMPARE(image.size(), QSize(pixels, pixels));
        QCOMPARE(image.pixel(pixels / 2, pixels / 2), QRgb(colour));
    }

    // However many icons, the images held stay within the budget (and what one screen shows);
    // icons scrolled to are rendered again, whole.
    void imagesWithinBudget()
    {
        QTemporaryDir many;
        QVERIFY(many.isValid());
        for (int i = 0; i < 30; ++i)
            put(many.path(), QStringLiteral("f%1.exe").arg(i, 2, 10, QChar('0')), program(40));
        form_->DirectoryListBox1->setDirectory(QFile::encodeName(many.path()));
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        glyph::IconGalleryModel& model = *gallery->model();
        const size_t perIcon = size_t(48 * 48 * 4);
        model.setBudget(100 * perIcon);
        QVERIFY(waitDone(gallery));
        QCOMPARE(int(gallery->counts().icons), 1200);
        glyph::IconGalleryView* view = gallery->GalleryView1;
        const auto onScreen = [&] {
            size_t n = 0;
            for (size_t s = 0; s < model.sectionCount(); ++s)
                for (size_t k = 0; k < model.section(s).icons.size(); ++k)
                    n +=
                        view->cellRect({&model.section(s), k}).intersects(view->viewport()->rect());
            return n;
        };
        const auto held = [&] {
            size_t n = 0;
            for (size_t s = 0; s < model.sectionCount(); ++s)
                for (const auto& icon : model.section(s).icons)
                    n += !icon.image.isNull();
            return n;
        };
        QVERIFY(model.heldBytes() <= model.budget() + onScreen() * perIcon);
        QCOMPARE(model.heldBytes(), held() * perIcon);
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
            QTest::keyClick(view, key);
            const glyph::IconGalleryView::Position current = view->current();
            QTRY_VERIFY(!current.section->icons[current.icon].image.isNull());
            QCOMPARE(current.section->icons[current.icon].image.pixel(24, 24), QRgb(kColour48));
            QVERIFY2(model.heldBytes() <= model.budget() + onScreen() * perIcon,
                     qPrintable(QStringLiteral("%1 bytes held").arg(model.heldBytes())));
        }
    }

    // A file changed after it was read is not rendered again: its icons stay blank, the others
    // are drawn.
    void fileChangedAfterTheScan()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString changing = put(folder.path(), "a.exe", program(2));
        put(folder.path(), "b.exe", program(2));
        form_->DirectoryListBox1->setDirectory(QFile::encodeName(folder.path()));
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(waitDone(gallery));
        glyph::IconGalleryModel& model = *gallery->model();
        QCOMPARE(model.sectionCount(), size_t(2));
        put(folder.path(), "a.exe", program(3));
        gallery->SizeComboBox1->setCurrentIndex(0); // every image is rendered again, at 32
        QTRY_COMPARE(model.section(1).icons[1].image.size(), QSize(32, 32));
        QTRY_VERIFY(model.section(0).stale);
        QVERIFY(model.section(0).icons[0].image.isNull());
    }

    void keyboard()
    {
        form_->FolderIcons1->trigger();
        TIconGallery* gallery = form_->gallery();
        QVERIFY(waitDone(gallery));
        glyph::IconGalleryView* view = gallery->GalleryView1;
        glyph::IconGalleryModel& model = *gallery->model();
        // Sections: crafted.exe (5000), sub/deeper/one.exe (1), sub/two.dll (3), top.exe (2).
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->current(), (glyph::IconGalleryView::Position{&model.section(3), 1}));
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Left); // across the file boundary
        QCOMPARE(view->current(), (glyph::IconGalleryView::Position{&model.section(2), 2}));
        QTest::keyClick(view, Qt::Key_Up); // one row up: the file above's last row
        QCOMPARE(view->current(), (glyph::IconGalleryView::Position{&model.section(1), 0}));
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->current(), (glyph::IconGalleryView::Position{&model.section(2), 0}));
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->current(), (glyph::IconGalleryView::Position{&model.section(0), 0}));
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(view->current(), (glyph::IconGalleryView::Position{&model.section(0), 1}));
    }

    // Files found while the user looks further down keep the lines on screen where they are.
    void newFilesKeepThePlace()
    {
        glyph::IconGalleryModel model;
        glyph::IconGalleryView view;
        view.resize(300, 200);
        view.setModel(&model);
        view.show();
        const auto file = [](const char* relative, size_t icons) {
            glyph::ScannedFile f;
            f.relative = relative;
            f.path = QByteArray("/x/") + relative;
            f.iconCount = icons;
            return f;
        };
        std::vector<glyph::ScannedFile> first;
        for (const char* name : {"b", "d", "f", "h", "j"})
            first.push_back(file(name, 12));
        model.add(std::move(first));
        const glyph::IconGalleryView::Position d{&model.section(1), 0};
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value()
                                           + view.cellRect(d).top());
        const QRect before = view.cellRect(d);
        std::vector<glyph::ScannedFile> more;
        more.push_back(file("a", 30));
        more.push_back(file("c", 5));
        more.push_back(file("z", 5));
        model.add(std::move(more));
        QCOMPARE(view.cellRect(d), before);
        QCOMPARE(model.section(3).relative, QByteArray("d"));
    }

    // As nobody, a folder and a file only root may read are counted as skipped, and the rest
    // is read.
    void unreadableFolderAndFile()
    {
        QTemporaryDir locked;
        QVERIFY(locked.isValid());
        const QString root = locked.path();
        put(root, "a.exe", program(1));
        put(root, "closed/b.exe", program(1));
        const QString secret = put(root, "secret.exe", program(1));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(root + "/a.exe").constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(root + "/closed").constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
        QProcess probe;
        probe.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                GALLERY_SCAN_PROBE, root});
        QVERIFY(probe.waitForFinished(30000));
        QVERIFY2(probe.exitCode() == 0, probe.readAllStandardError().constData());
        // found, read, icons, skipped
        QCOMPARE(probe.readAllStandardOutput(), QByteArray("2 1 1 2\n"));
    }

private:
    QTemporaryDir tree_;
    std::unique_ptr<TForm1> form_;
};

GLYPH_FORM_TEST_MAIN(GalleryTest)
#include "GalleryTest.moc"
