// The export commands on the focused view's selected icon, with the real save dialog driven while
// it runs: the proposed name is the item's position, a name without extension gets the command's,
// the file lands in the process's current directory with the size of a 24-bit bitmap or a
// 16-colour icon at the view's size, cancelling writes nothing, a file that cannot be created
// reaches the error report with its full path, and Copy puts the bitmap's own pixels on the
// clipboard.

#include "tests/support/files/Files.h"
#include "tests/support/forms/FormHarness.h"
#include "tests/support/forms/SaveDialogScript.h"

#include "platform/vcl/TFileListBox.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

namespace {

using files::filesIn;

using harness::run;
using harness::Script;
using harness::Seen;

} // namespace

// Each test builds its own TForm1, lets harness::loadAndFocus load the shared icon file and hand
// back the named view with one icon to act on, then triggers a command. Commands that open the
// save dialog go through run(), which takes a Script of what to do in the dialog and returns a
// Seen of what it showed. The results are then read from the directory in target_, from
// harness::Reports or from the clipboard, so no test depends on files left by another.
class ExportCommandsTest : public QObject {
    Q_OBJECT

private:
    // Holds the icon file for the whole run, apart from the directory the commands write to, so
    // the directory listings below contain only what a command produced.
    QTemporaryDir dir_;
    // Path of the icon file, written once in initTestCase and only read by the tests.
    QByteArray file_;
    std::unique_ptr<harness::TemporaryCurrentDir> target_; // the current directory in each test

private slots:
    // Qt Test runs this once before the first test; a failed check here stops the tests that need
    // the file from running.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        file_ = harness::writeThreeIcons(dir_.path());
    }

    // Runs before each test function and again before each data row, so even two rows that both
    // write 1.bmp start in a fresh directory and can compare its whole listing.
    void init()
    {
        target_ = std::make_unique<harness::TemporaryCurrentDir>();
        QVERIFY(target_->entered());
    }

    // Called after a failed test as well, so an early return from a QCOMPARE does not carry one
    // row's directory into the next.
    void cleanup() { target_.reset(); }

    void save_data()
    {
        // clang-format off
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("view");
        // Zero-based position in the view. The proposed name counts from one, so item 2 is
        // proposed as "3".
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("written");
        // Exact file size in bytes. Bitmap: 54 bytes of headers plus side * side * 3, so 54 + 3072
        // = 3126 at 32 and 54 + 768 = 822 at 16. Icon: 6 + 16 + 40 bytes of headers, a 64-byte
        // palette, 4-bit pixels and a 1-bit mask with rows padded to 4 bytes, so 126 + 512 + 128 =
        // 766 at 32 and 126 + 128 + 64 = 318 at 16.
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("filter");

        const QString bmpFilter = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ ﾌｧｲﾙ(*.bmp)");
        const QString icoFilter = QStringLiteral("ｱｲｺﾝﾌｧｲﾙ(*.ico)");
        // Rows with this value leave the proposed name in the dialog, so the file written is the
        // proposal plus the command's extension.
        const QString keep;
        QTest::newRow("bitmap, large, first") << "SaveAsBitmap1" << "ListView1" << 0 << keep << "1" << "1.bmp" << 3126 << bmpFilter;
        QTest::newRow("bitmap, small, third") << "SaveAsBitmap1" << "ListView2" << 2 << keep << "3" << "3.bmp" << 822 << bmpFilter;
        QTest::newRow("icon, large, third") << "SaveAsIcon1" << "ListView1" << 2 << keep << "3" << "3.ico" << 766 << icoFilter;
        QTest::newRow("icon, small, second") << "SaveAsIcon1" << "ListView2" << 1 << keep << "2" << "2.ico" << 318 << icoFilter;
        QTest::newRow("bitmap, context menu") << "SaveAsBitmap2" << "ListView2" << 0 << keep << "1" << "1.bmp" << 822 << bmpFilter;
        QTest::newRow("icon, context menu") << "SaveAsIcon2" << "ListView1" << 1 << keep << "2" << "2.ico" << 766 << icoFilter;
        QTest::newRow("typed name gets .bmp") << "SaveAsBitmap1" << "ListView1" << 1 << "picture" << "2" << "picture.bmp" << 3126 << bmpFilter;
        QTest::newRow("typed name gets .ico") << "SaveAsIcon1" << "ListView2" << 2 << "アイコン" << "3" << "アイコン.ico" << 318 << icoFilter;
        // The typed extension decides only the name: save() still expects 822 bytes that start
        // with BM, not a PNG.
        QTest::newRow("other extension kept, bitmap") << "SaveAsBitmap1" << "ListView2" << 0 << "shot.png" << "1" << "shot.png" << 822 << bmpFilter;
        QTest::newRow("other extension kept, icon") << "SaveAsIcon1" << "ListView1" << 0 << "x.dat" << "1" << "x.dat" << 766 << icoFilter;
        QTest::newRow("own extension not doubled") << "SaveAsIcon1" << "ListView1" << 0 << "y.ico" << "1" << "y.ico" << 766 << icoFilter;
        // clang-format on
    }

    void save()
    {
        QFETCH(QString, command);
        QFETCH(QString, view);
        QFETCH(int, item);
        QFETCH(QString, typed);
        QFETCH(QString, proposed);
        QFETCH(QString, written);
        QFETCH(int, size);
        QFETCH(QString, filter);

        TForm1 form;
        // The view under test, filled in by loadAndFocus; target_ with the underscore is the
        // output directory.
        TListView* target = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, target, view, item));
        auto* action = form.findChild<QAction*>(command);
        // The action is looked up by object name, so a command name that matches no action stops
        // here instead of passing a null pointer to run().
        QVERIFY(action);
        harness::Reports reports;
        Script script;
        script.typed = typed;
        const Seen seen = run(action, script);
        // Checked before the other fields, so that a dialog script that went wrong shows its own
        // message rather than a misleading mismatch further down.
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        QVERIFY(seen.shown);
        QCOMPARE(seen.proposed, proposed);
        QCOMPARE(seen.directory, QDir::currentPath());
        QCOMPARE(seen.nameFilter, filter);
        QCOMPARE(reports.texts, QStringList());
        // Compares the whole listing, so a second file, such as one under the proposed name beside
        // the typed one, fails too.
        QCOMPARE(filesIn(target_->path()), QStringList{written});

        QFile out(target_->filePath(written));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        QCOMPARE(bytes.size(), size);
        // ListView1 shows the 32-pixel icons and ListView2 the 16-pixel ones.
        const int side = target == form.ListView1 ? 32 : 16;
        if (command.startsWith(QLatin1String("SaveAsBitmap"))) {
            QVERIFY(bytes.startsWith("BM"));
            const QImage image = QImage::fromData(bytes, "BMP");
            // QImage compares unequal when the pixel formats differ, so the decoded file is
            // brought to RGB32 before it is compared with the expected picture.
            QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                     harness::expectedBitmap(item, side));
        } else {
            // One 16-colour image of the view's size.
            QCOMPARE(bytes.left(6), QByteArray("\0\0\1\0\1\0", 6));
            // Bytes 6 and 7 of an icon file are the first image's width and height, byte 8 its
            // number of colours. The cast through uint8_t keeps a value above 127 from turning
            // negative where char is signed.
            QCOMPARE(int(uint8_t(bytes.at(6))), side);
            QCOMPARE(int(uint8_t(bytes.at(7))), side);
            QCOMPARE(int(uint8_t(bytes.at(8))), 16);
        }
    }

    // The proposal is the item's position, not its caption.
    void editedCaptionKeepsTheProposal()
    {
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView2"), 2));
        // The caption is changed through the real in-place editor, as a user would do it, so the
        // save runs after a true edit and not only after a changed model value.
        view->edit(view->currentIndex());
        QTRY_VERIFY(view->captionEditor());
        auto* editor = qobject_cast<QLineEdit*>(view->captionEditor());
        QVERIFY(editor);
        editor->setText(QStringLiteral("お気に入り"));
        harness::key(Qt::Key_Return);
        // Return has to have closed the editor before the caption is read and before the commands
        // run, because they act on the focused control; the check of ActiveControl below confirms
        // that focus is back on the view.
        QTRY_VERIFY(!view->captionEditor());
        QCOMPARE(view->Items()->Item(2).Caption(), QStringLiteral("お気に入り"));
        QCOMPARE(form.ActiveControl(), view);

        const Seen seen = run(form.SaveAsBitmap1, {});
        QCOMPARE(seen.proposed, QStringLiteral("3"));
        QCOMPARE(filesIn(target_->path()), QStringList{"3.bmp"});
        // Saved into the same directory as the bitmap before it, hence two entries in the last
        // listing. Both proposals are "3" for item 2, although its caption is now different.
        const Seen icon = run(form.SaveAsIcon1, {});
        QCOMPARE(icon.proposed, QStringLiteral("3"));
        QCOMPARE(filesIn(target_->path()), QStringList({"3.bmp", "3.ico"}));
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("bitmap") << "SaveAsBitmap1";
        QTest::newRow("icon") << "SaveAsIcon1";
    }

    void cancelWritesNothing()
    {
        QFETCH(QString, command);
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView1"), 0));
        harness::Reports reports;
        Script script;
        // A name is typed before cancelling, so a command that ignored the cancel would leave a
        // file such as never.bmp for the listing to catch.
        script.typed = QStringLiteral("never");
        script.cancel = true;
        const Seen seen = run(form.findChild<QAction*>(command), script);
        QVERIFY(seen.shown);
        QCOMPARE(filesIn(target_->path()), QStringList());
        QCOMPARE(reports.texts, QStringList());
    }

    // A target that cannot be created as a file reaches the report with its full path.
    void fileCannotBeCreated_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap") << "SaveAsBitmap1"
                                << "taken.bmp";
        QTest::newRow("icon") << "SaveAsIcon1"
                              << "taken.ico";
    }

    void fileCannotBeCreated()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView2"), 1));
        harness::Reports reports;
        Script script;
        script.typed = name;
        // Puts a directory at the very path the command is about to write, which makes creating
        // the file fail whatever rights the test runs with.
        script.dirOnAccept = target_->filePath(name);
        const Seen seen = run(form.findChild<QAction*>(command), script);
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        QCOMPARE(reports.texts,
                 QStringList{
                     QStringLiteral("ファイル %1 を作成できません.").arg(target_->filePath(name))});
        // The obstacle must survive the failed save as a directory; the listing after it counts
        // that directory as its one entry.
        QVERIFY(QFileInfo(target_->filePath(name)).isDir());
        QCOMPARE(filesIn(target_->path()), QStringList{name});
    }

    // Without a selected icon in the focused control the commands do nothing.
    void nothingSelected_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("bitmap") << "SaveAsBitmap1";
        QTest::newRow("icon") << "SaveAsIcon1";
        QTest::newRow("copy") << "Copy1";
    }

    void nothingSelected()
    {
        QFETCH(QString, command);
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView1"), 0));
        // The icon loaded and chosen above stays in its view; only the focus moves away. This
        // separates "the focused control has no icon" from "no icon is chosen anywhere".
        form.FileListBox1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.FileListBox1);
        // A known text on the clipboard shows whether Copy touched it, since an empty clipboard
        // could not be told from an untouched one.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        const Seen seen = run(form.findChild<QAction*>(command), {});
        QVERIFY(!seen.shown);
        QCOMPARE(filesIn(target_->path()), QStringList());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // Copy: the bitmap of the icon at the view's size, pixel for pixel what Save as Bitmap writes.
    void copyEqualsTheBitmap_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("side");
        QTest::newRow("large, first") << "ListView1" << 0 << 32;
        QTest::newRow("large, third") << "ListView1" << 2 << 32;
        QTest::newRow("small, second") << "ListView2" << 1 << 16;
        QTest::newRow("small, third") << "ListView2" << 2 << 16;
    }

    void copyEqualsTheBitmap()
    {
        QFETCH(QString, view);
        QFETCH(int, item);
        QFETCH(int, side);
        TForm1 form;
        TListView* target = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, target, view, item));
        // Triggered directly instead of through run(), as Copy opens no dialog.
        form.Copy1->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(side, side));
        const Seen seen = run(form.SaveAsBitmap1, {});
        QVERIFY(seen.shown);
        // The save used the proposed name, which is the position counted from one: item 2 gives
        // 3.bmp.
        const QImage saved(target_->filePath(QString::number(item + 1) + QStringLiteral(".bmp")));
        QVERIFY(!saved.isNull());
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
                 saved.convertToFormat(QImage::Format_RGB32));
        // Anchors both pictures to the expected pixels; the comparison above alone would also pass
        // if Copy and the save were wrong in the same way.
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), harness::expectedBitmap(item, side));
    }

    // Ctrl+C in the save dialog's name field copies the field's text: the dialog keeps its key.
    void saveDialogKeepsItsCtrlC()
    {
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView1"), 2));
        // Three outcomes can be told apart afterwards: "before" means nothing was copied, "3" is
        // the name field's text for item 2, and an image would mean the form's Copy command took
        // the key.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Script script;
        script.copyName = true;
        script.cancel = true;
        const Seen seen = run(form.SaveAsBitmap1, script);
        QVERIFY(seen.shown);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3"));
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file, and the
// generated code needs the full class definition.
GLYPH_FORM_TEST_MAIN(ExportCommandsTest)
#include "ExportCommandsTest.moc"
