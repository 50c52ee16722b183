// The main window's commands on the icon as the file holds it, with the real save dialog driven
// while it runs: Save as PNG writes the selected icon's largest image and Save the original icon
// the icon's group as stored, byte for byte the files glyphbrowser-extract writes for that icon
// (--png-all, --ico), under the proposed name (the file's name and the icon's number) or a typed
// one; cancelling writes nothing; a file changed since it was loaded, an icon without an image to
// save and a target that cannot be created reach the error report and leave nothing behind; the
// details open from the menu, by Enter and by a double click; the items sit after the save items
// with their own access keys and follow their availability.

#include "tests/support/files/Files.h"
#include "tests/support/forms/DetailsFixture.h"
#include "tests/support/forms/FormHarness.h"
#include "tests/support/forms/SaveDialogScript.h"
#include "tests/support/tools/ToolRun.h"

#include "forms/details/IconDetails.h"
#include "platform/vcl/TFileListBox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace {

using files::contents;
using files::filesIn;

// What glyphbrowser-extract writes with `option` (--png-all, --ico) for icon `icon` of `file`: its
// output file `name`.
QByteArray toolOutput(const QString& option, const QByteArray& file, int icon, const QString& name)
{
    QTemporaryDir out;
    const Run r =
        run({option, out.path(), "--icon", QString::number(icon), QFile::decodeName(file)});
    const QString path = QDir(out.path()).filePath(name);
    if (!QFileInfo::exists(path)) // (icon 1's image that is no image is reported, status 1)
        return "the tool did not write " + name.toUtf8() + ": " + r.err;
    return contents(path);
}

// The details window while one is open (from inside its event loop), read and then closed.
struct DetailsSeen {
    bool shown = false;
    QString title;
    QString summary;
    int rows = -1;
    bool closedByEscape = false;
};

// Runs `open` and, should it open the details window (at once or a moment later), reads it and
// closes it with Escape (or, failing that, by rejecting it).
DetailsSeen whileDetailsOpen(const std::function<void()>& open)
{
    DetailsSeen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<glyph::IconDetailsWindow*>(QApplication::activeModalWidget());
        if (!window || seen.shown)
            return;
        seen.shown = true;
        seen.title = window->windowTitle();
        seen.summary = window->Summary->text();
        seen.rows = window->Images->rowCount();
        QTest::keyClick(window->Images, Qt::Key_Escape);
        seen.closedByEscape = !window->isVisible();
        if (!seen.closedByEscape)
            window->reject();
    });
    poll.start();
    open();
    QTest::qWait(300); // an opening queued after Enter or a double click, and the pending edit
                       // of a click on a selected item
    if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 2000))
        seen.closedByEscape = false;
    return seen;
}

} // namespace

class IconCommandsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QByteArray file_;
    std::unique_ptr<harness::TemporaryCurrentDir> target_; // the current directory in each test

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        file_ = details_fixture::write(dir_.path());
    }

    void init()
    {
        target_ = std::make_unique<harness::TemporaryCurrentDir>();
        QVERIFY(target_->entered());
    }

    void cleanup() { target_.reset(); }

    void save_data()
    {
        // clang-format off
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("tool");     // the tool's option for the same output
        QTest::addColumn<QString>("toolFile"); // and the file it writes
        QTest::addColumn<QString>("filter");

        const QString png = QStringLiteral("PNGファイル(*.png)");
        const QString ico = QStringLiteral("ｱｲｺﾝﾌｧｲﾙ(*.ico)");
        const QString keep;
        const QString pngAll = QStringLiteral("--png-all"), icoAll = QStringLiteral("--ico");
        QTest::newRow("PNG, large view, icon 1") << "SaveAsPng1" << "ListView1" << 0 << keep << "icons-1.png"
                                                 << "icons-1.png" << pngAll << "1-256x256-32.png" << png;
        QTest::newRow("PNG, small view, icon 2") << "SaveAsPng1" << "ListView2" << 1 << keep << "icons-2.png"
                                                 << "icons-2.png" << pngAll << "2-32x32-32.png" << png;
        QTest::newRow("PNG, context menu") << "SaveAsPng2" << "ListView1" << 1 << keep << "icons-2.png"
                                           << "icons-2.png" << pngAll << "2-32x32-32.png" << png;
        QTest::newRow("PNG, typed name gets .png") << "SaveAsPng1" << "ListView2" << 0 << "大きい" << "icons-1.png"
                                                   << "大きい.png" << pngAll << "1-256x256-32.png" << png;
        QTest::newRow("original, large view, icon 1") << "SaveOriginal1" << "ListView1" << 0 << keep << "icons-1.ico"
                                                      << "icons-1.ico" << icoAll << "1.ico" << ico;
        QTest::newRow("original, small view, icon 2") << "SaveOriginal1" << "ListView2" << 1 << keep << "icons-2.ico"
                                                      << "icons-2.ico" << icoAll << "2.ico" << ico;
        QTest::newRow("original, context menu") << "SaveOriginal2" << "ListView2" << 0 << keep << "icons-1.ico"
                                                << "icons-1.ico" << icoAll << "1.ico" << ico;
        QTest::newRow("original, typed name gets .ico") << "SaveOriginal1" << "ListView1" << 1 << "group"
                                                        << "icons-2.ico" << "group.ico" << icoAll << "2.ico" << ico;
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
        QFETCH(QString, tool);
        QFETCH(QString, toolFile);
        QFETCH(QString, filter);

        TForm1 form;
        TListView* target = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, target, view, item));
        auto* action = form.findChild<QAction*>(command);
        QVERIFY(action);
        harness::Reports reports;
        harness::Script script;
        script.typed = typed;
        const harness::Seen seen = harness::run(action, script);
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        QVERIFY(seen.shown);
        QCOMPARE(seen.proposed, proposed);
        QCOMPARE(seen.directory, QDir::currentPath());
        QCOMPARE(seen.nameFilter, filter);
        QCOMPARE(reports.texts, QStringList());
        QCOMPARE(filesIn(target_->path()), QStringList{written});

        const QByteArray bytes = contents(target_->filePath(written));
        const QByteArray expected =
            toolOutput(tool, file_, target->Selected()->ImageIndex() + 1, toolFile);
        QVERIFY2(expected.size() > 64, expected.constData());
        QCOMPARE(bytes, expected);
        // The views are as they were.
        QCOMPARE(form.ListView1->Items()->Count(), 3);
        QCOMPARE(form.ListView2->Items()->Count(), 3);
        QCOMPARE(target->Selected()->Index(), item);
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("PNG") << "SaveAsPng1";
        QTest::newRow("original") << "SaveOriginal1";
    }

    void cancelWritesNothing()
    {
        QFETCH(QString, command);
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView1"), 0));
        harness::Reports reports;
        harness::Script script;
        script.typed = QStringLiteral("never");
        script.cancel = true;
        const harness::Seen seen = harness::run(form.findChild<QAction*>(command), script);
        QVERIFY(seen.shown);
        QCOMPARE(filesIn(target_->path()), QStringList());
        QCOMPARE(reports.texts, QStringList());
    }

    // Failures reach the error report and leave no file behind.
    void failures_data()
    {
        // clang-format off
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("why"); // "changed", "nothing to save", "folder in the way"
        QTest::addColumn<QString>("report"); // FILE: the loaded file, TARGET: the path chosen
        const QString changed = QStringLiteral("ファイル FILE は読み込んだ後に変更されています。もう一度開いてください.");
        QTest::newRow("PNG, file replaced since the load") << "SaveAsPng1" << 0 << "changed" << changed;
        QTest::newRow("original, file replaced since the load") << "SaveOriginal1" << 1 << "changed" << changed;
        QTest::newRow("details, file replaced since the load") << "Details1" << 0 << "changed" << changed;
        QTest::newRow("PNG, no image can be shown")
            << "SaveAsPng1" << 2 << "nothing to save" << QStringLiteral("アイコン 3 には表示できるイメージがありません.");
        QTest::newRow("PNG, a folder in the way")
            << "SaveAsPng1" << 0 << "folder in the way" << QStringLiteral("ファイル TARGET を作成できません.");
        QTest::newRow("original, a folder in the way")
            << "SaveOriginal1" << 0 << "folder in the way" << QStringLiteral("ファイル TARGET を作成できません.");
        // clang-format on
    }

    void failures()
    {
        QFETCH(QString, command);
        QFETCH(int, item);
        QFETCH(QString, why);
        QFETCH(QString, report);

        QTemporaryDir own;
        QVERIFY(own.isValid());
        const QByteArray path = details_fixture::write(own.path());
        TForm1 form;
        QVERIFY(harness::showActive(form));
        form.LoadIconsFromFile(path);
        form.ListView1->selectItem(item);
        form.ListView1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView1);
        if (why == QLatin1String("changed")) {
            // Another file of the same name: the icons read now would not be those shown.
            QVERIFY(QFile::remove(QFile::decodeName(path)));
            fixture::writeFile(
                path.toStdString(),
                fixture::buildPe({fixture::Group{uint16_t(9), details_fixture::secondIcon()}})
                    .bytes);
        }
        const QString name = QStringLiteral("never.dat");
        const QString chosen = target_->filePath(name);
        harness::Reports reports;
        harness::Script script;
        script.typed = name;
        if (why == QLatin1String("folder in the way"))
            script.dirOnAccept = chosen;
        DetailsSeen details;
        const harness::Seen seen = harness::run(
            [&] {
                QAction* action = form.findChild<QAction*>(command);
                details = whileDetailsOpen([action] { action->trigger(); });
            },
            script);
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        QVERIFY(!details.shown);
        QCOMPARE(reports.texts, QStringList{QString(report)
                                                .replace("FILE", QFile::decodeName(path))
                                                .replace("TARGET", chosen)});
        if (why == QLatin1String("folder in the way")) {
            QVERIFY(QFileInfo(chosen).isDir());
            QCOMPARE(filesIn(target_->path()), QStringList{name});
        } else {
            QCOMPARE(filesIn(target_->path()), QStringList()); // nothing, not even a temporary
        }
        QCOMPARE(form.ListView1->Items()->Count(), 3);
    }

    // Without a selected icon in the focused control the commands do nothing: no dialog, no
    // window.
    void nothingSelected_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* c :
             {"Details1", "Details2", "SaveAsPng1", "SaveAsPng2", "SaveOriginal1", "SaveOriginal2"})
            QTest::newRow(c) << c;
    }

    void nothingSelected()
    {
        QFETCH(QString, command);
        TForm1 form;
        TListView* view = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, view, QStringLiteral("ListView1"), 0));
        form.FileListBox1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.FileListBox1);
        harness::Reports reports;
        DetailsSeen details;
        const harness::Seen seen = harness::run(
            [&] {
                QAction* action = form.findChild<QAction*>(command);
                details = whileDetailsOpen([action] { action->trigger(); });
            },
            {});
        QVERIFY(!seen.shown);
        QVERIFY(!details.shown);
        QCOMPARE(filesIn(target_->path()), QStringList());
        QCOMPARE(reports.texts, QStringList());
    }

    // The details window opens from the menu item, from the context menu's, by Enter on the
    // focused view and by a double click on an icon, each time on that view's selected icon.
    void detailsOpen_data()
    {
        // clang-format off
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("rows");
        const QString first = QStringLiteral("icons.exe のアイコン 1 (グループ #1): 10 個のイメージ");
        const QString second = QStringLiteral("icons.exe のアイコン 2 (グループ SECOND): 2 個のイメージ");
        QTest::newRow("File menu, large view") << "Details1" << "ListView1" << 0 << first << 10;
        QTest::newRow("context menu, small view") << "Details2" << "ListView2" << 1 << second << 2;
        QTest::newRow("Enter, large view") << "Enter" << "ListView1" << 1 << second << 2;
        QTest::newRow("Enter, small view") << "Enter" << "ListView2" << 0 << first << 10;
        QTest::newRow("double click, large view") << "double click" << "ListView1" << 0 << first << 10;
        QTest::newRow("double click, small view") << "double click" << "ListView2" << 1 << second << 2;
        // clang-format on
    }

    void detailsOpen()
    {
        QFETCH(QString, how);
        QFETCH(QString, view);
        QFETCH(int, item);
        QFETCH(QString, summary);
        QFETCH(int, rows);
        TForm1 form;
        TListView* target = nullptr;
        QVERIFY(harness::loadAndFocus(form, file_, target, view, item));
        const QModelIndex index = target->Items()->index(item);
        QVERIFY(QTest::qWaitFor(
            [&] { return target->indexAt(target->visualRect(index).center()) == index; }));
        harness::Reports reports;
        const DetailsSeen seen = whileDetailsOpen([&] {
            if (how == QLatin1String("Enter")) {
                harness::key(Qt::Key_Return);
            } else if (how == QLatin1String("double click")) {
                const QPoint at = target->visualRect(index).center();
                // As the window system sends it: a click, then the second press as a double click.
                QTest::mouseClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(target->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            } else {
                form.findChild<QAction*>(how)->trigger();
            }
        });
        QCOMPARE(reports.texts, QStringList());
        QVERIFY(seen.shown);
        QVERIFY(seen.closedByEscape);
        QCOMPARE(seen.summary, summary);
        QCOMPARE(seen.rows, rows);
        QCOMPARE(seen.title, QStringLiteral("アイコンの詳細 - icons-%1").arg(item + 1));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Nothing of the views changed; the small view's double click on its selected icon opened
        // no caption editor, not even once the first click's pending edit would have.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QCOMPARE(target->Selected()->Index(), item);
        QCOMPARE(target->Items()->Item(item).Caption(), QString::number(item + 1));
        QVERIFY(!target->indexWidget(index)); // no editor open on it
    }

    // Enter on a view without a selected icon opens nothing.
    void enterWithoutSelectionOpensNothing()
    {
        TForm1 form;
        QVERIFY(harness::showActive(form));
        form.LoadIconsFromFile(file_);
        form.ListView1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView1);
        const DetailsSeen seen = whileDetailsOpen([] { harness::key(Qt::Key_Return); });
        QVERIFY(!seen.shown);
    }
};

GLYPH_FORM_TEST_MAIN(IconCommandsTest)
#include "IconCommandsTest.moc"
