// The main window: the icon loader with its status line, the error report and the handler guard,
// the first showing, the layout and its splitters.

#include "forms/main/Main.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSplitter.h"
#include "platform/vcl/TStatusBar.h"
#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/forms/FormHarness.h"
#include "tests/support/forms/LayoutChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// Colour of icon k in the generated many-icon file: distinct and opaque.
uint32_t colourOf(int k)
{
    return 0xFF000000u | (uint32_t(k) * 2654435761u >> 8 & 0xFFFFFFu);
}

fixture::Group solidGroup(uint16_t id, uint32_t argb)
{
    fixture::Group g;
    g.name = id;
    fixture::Image image;
    image.pixels = fixture::Pixels::filled(32, 32, argb);
    g.images.push_back(image);
    return g;
}

QByteArray writeFixture(const QTemporaryDir& dir, const QByteArray& name,
                        const std::vector<uint8_t>& bytes)
{
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    fixture::writeFile(path.toStdString(), bytes);
    return path;
}

// Where each item of a view is laid out, in item order.
QList<QPoint> itemPlaces(TListView* view)
{
    QList<QPoint> out;
    for (int i = 0; i < view->Items()->Count(); ++i)
        out << view->visualRect(view->Items()->index(i)).topLeft();
    return out;
}

// How many items share the first row.
int perRow(TListView* view)
{
    const QList<QPoint> places = itemPlaces(view);
    int n = 0;
    while (n < places.size() && places[n].y() == places[0].y())
        ++n;
    return n;
}

QStringList captions(TListView* view)
{
    QStringList out;
    for (int i = 0; i < view->Items()->Count(); ++i)
        out << view->Items()->Item(i).Caption();
    return out;
}

using harness::Reports;

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QByteArray oneIcon_, threeIcons_, manyIcons_, noIcons_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        oneIcon_ = writeFixture(dir_, "one.ico", [] {
            fixture::Image image;
            image.pixels = fixture::Pixels::filled(32, 32, 0xFF3366CC);
            return fixture::buildIco({image}).bytes;
        }());
        threeIcons_ =
            writeFixture(dir_, "three.exe",
                         fixture::buildPe({solidGroup(1, colourOf(1)), solidGroup(2, colourOf(2)),
                                           solidGroup(3, colourOf(3))})
                             .bytes);
        std::vector<fixture::Group> groups;
        for (int k = 0; k < 1000; ++k)
            groups.push_back(solidGroup(uint16_t(k + 1), colourOf(k)));
        manyIcons_ = writeFixture(dir_, "many.dll", fixture::buildPe(groups).bytes);
        noIcons_ = writeFixture(dir_, "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    }

    void statusLine_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("items");
        const QByteArray d = QFile::encodeName(dir_.path());
        QTest::newRow("empty path") << QByteArray() << QStringLiteral("\u30000個のアイコン ") << 0;
        QTest::newRow("missing file") << QByteArray("/no/such/dir/missing.exe")
                                      << QStringLiteral("\u30000個のアイコン missing.exe") << 0;
        QTest::newRow("ends in a separator") << d + '/' << QStringLiteral("\u30000個のアイコン ") << 0;
        QTest::newRow("backslash is part of the name")
            << QByteArray("/no/such/a\\b:c.exe") << QStringLiteral("\u30000個のアイコン a\\b:c.exe") << 0;
        QTest::newRow("no icons") << noIcons_ << QStringLiteral("\u30000個のアイコン notes.txt") << 0;
        QTest::newRow("one icon") << oneIcon_ << QStringLiteral("\u30001個のアイコン one.ico") << 1;
        QTest::newRow("three icons") << threeIcons_ << QStringLiteral("\u30003個のアイコン three.exe") << 3;
        QTest::newRow("many icons") << manyIcons_ << QStringLiteral("\u30001000個のアイコン many.dll") << 1000;
        // clang-format on
    }

    void statusLine()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, status);
        QFETCH(int, items);
        TForm1 form;
        const long handlesBefore = glyph::liveIconHandleCount();
        form.LoadIconsFromFile(path);
        QCOMPARE(form.StatusBar1->SimpleText(), status);
        QCOMPARE(form.ListView1->Items()->Count(), items);
        QCOMPARE(form.ListView2->Items()->Count(), items);
        QCOMPARE(form.ImageList1->Count(), items);
        QCOMPARE(form.ImageList2->Count(), items);
        QCOMPARE(glyph::liveIconHandleCount(), handlesBefore);
    }

    // Names with multibyte characters, in UTF-8 and in Shift-JIS bytes (whose second bytes may be
    // the backslash code), load and show whole.
    void multibyteNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf-8") << QByteArray("表示ソフト.exe") << QStringLiteral("表示ソフト.exe");
        QTest::newRow("shift-jis") << QByteArray("\x95\x5c\x8e\xa6\x83\x5c\x83\x74\x83\x67.exe")
                                   << QStringLiteral("表示ソフト.exe");
    }

    void multibyteNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFile source(QFile::decodeName(threeIcons_));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const QByteArray path = writeFixture(dir_, name, {bytes.begin(), bytes.end()});
        TForm1 form;
        form.LoadIconsFromFile(path);
        QCOMPARE(form.StatusBar1->SimpleText(), QStringLiteral("\u30003個のアイコン ") + shown);
        QCOMPARE(form.ListView1->Items()->Count(), 3);
    }

    // Every icon is listed in file order in both views, captioned from "1", image k of each list
    // showing icon k at the list's size.
    void manyIconsListedInOrder()
    {
        TForm1 form;
        form.LoadIconsFromFile(manyIcons_);
        QStringList expected;
        for (int k = 1; k <= 1000; ++k)
            expected << QString::number(k);
        QCOMPARE(captions(form.ListView1), expected);
        QCOMPARE(captions(form.ListView2), expected);
        for (int k = 0; k < 1000; ++k) {
            QCOMPARE(form.ListView1->Items()->Item(k).ImageIndex(), k);
            QCOMPARE(form.ListView2->Items()->Item(k).ImageIndex(), k);
            const QImage large = form.ImageList1->image(k);
            const QImage small = form.ImageList2->image(k);
            QCOMPARE(large.size(), QSize(32, 32));
            QCOMPARE(small.size(), QSize(16, 16));
            QCOMPARE(large.pixel(31, 31), colourOf(k));
            QCOMPARE(small.pixel(8, 8), colourOf(k));
        }
    }

    // Icons that show the same pixels (groups naming one image or one directory, groups with
    // no image) keep one copy of them in each image list and one pixmap in each view, so that
    // a file of 65,535 such icons costs little more than its items.
    void repeatedIconsShareOnePixelCopy_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("groups naming one image")
            << writeFixture(dir_, "one-image.dll", fixture::attack::groupsSharingPng(3, 64).bytes);
        QTest::newRow("groups sharing a directory")
            << writeFixture(dir_, "one-directory.dll",
                            fixture::attack::groupsOfManyEntries(3, 2).bytes);
        QTest::newRow("groups without images")
            << writeFixture(dir_, "no-images.exe", fixture::attack::neManyGroups(3).bytes);
        // clang-format on
    }

    void repeatedIconsShareOnePixelCopy()
    {
        QFETCH(QByteArray, file);
        TForm1 form;
        form.LoadIconsFromFile(file);
        for (const auto& pair : {std::pair{form.ListView1, form.ImageList1},
                                 std::pair{form.ListView2, form.ImageList2}}) {
            // Named copies: clang 14 cannot capture structured bindings in a lambda.
            TListView* const view = pair.first;
            TImageList* const list = pair.second;
            QCOMPARE(list->Count(), 3);
            const auto shown = [view](int k) {
                TListItems* items = view->Items();
                return items->data(items->index(k), Qt::DecorationRole).value<QPixmap>();
            };
            QVERIFY(!shown(0).isNull());
            for (int k = 1; k < 3; ++k) {
                QCOMPARE(list->image(k).constBits(), list->image(0).constBits());
                QCOMPARE(shown(k).cacheKey(), shown(0).cacheKey());
            }
            // One entry in Qt's pixmap cache for the three.
            QCOMPARE(list->cachedPixmaps(), 1);
        }
    }

    void secondLoadReplacesEverything()
    {
        TForm1 form;
        form.LoadIconsFromFile(manyIcons_);
        form.ListView1->selectItem(5);
        form.LoadIconsFromFile(threeIcons_);
        QCOMPARE(captions(form.ListView1), QStringList({"1", "2", "3"}));
        QCOMPARE(captions(form.ListView2), QStringList({"1", "2", "3"}));
        QCOMPARE(form.ImageList1->Count(), 3);
        QVERIFY(!form.ListView1->Selected().has_value());
        QCOMPARE(form.ImageList1->image(0).pixel(0, 0), colourOf(1));
        QCOMPARE(form.StatusBar1->SimpleText(), QStringLiteral("\u30003個のアイコン three.exe"));
    }

    void sameFileTwiceGivesTheSameResult()
    {
        TForm1 form;
        form.LoadIconsFromFile(threeIcons_);
        const QString status = form.StatusBar1->SimpleText();
        QList<QImage> images;
        for (int k = 0; k < 3; ++k)
            images << form.ImageList1->image(k) << form.ImageList2->image(k);
        const long handles = glyph::liveIconHandleCount();
        form.LoadIconsFromFile(threeIcons_);
        QCOMPARE(form.StatusBar1->SimpleText(), status);
        QCOMPARE(captions(form.ListView1), QStringList({"1", "2", "3"}));
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(form.ImageList1->image(k), images[2 * k]);
            QCOMPARE(form.ImageList2->image(k), images[2 * k + 1]);
        }
        QCOMPARE(glyph::liveIconHandleCount(), handles);
    }

    // A failure inside the loop stops the load there: the items added so far stay, the status
    // line keeps the full count, every handle is released, and the report shows the error.
    void failureInsideTheLoop()
    {
        TForm1 form;
        Reports reports;
        const long handles = glyph::liveIconHandleCount();
        TImageList::setAddFaultForTesting([](int position) {
            if (position == 1)
                throw EOutOfResources();
        });
        glyph::guarded([&] { form.LoadIconsFromFile(threeIcons_); });
        TImageList::setAddFaultForTesting({});
        QCOMPARE(reports.texts, QStringList({QStringLiteral("システム リソースが足りません.")}));
        QCOMPARE(form.StatusBar1->SimpleText(), QStringLiteral("\u30003個のアイコン three.exe"));
        QCOMPARE(captions(form.ListView1), QStringList({"1"}));
        QCOMPARE(captions(form.ListView2), QStringList({"1"}));
        QCOMPARE(glyph::liveIconHandleCount(), handles);
    }

    void errorReportTexts_data()
    {
        // clang-format off
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain") << "Disk error" << "Disk error.";
        QTest::newRow("ends in a dot") << "Done." << "Done.";
        QTest::newRow("ends in a blank") << "trailing " << "trailing ";
        QTest::newRow("ends in a hyphen") << "a-" << "a-";
        QTest::newRow("ends in a comma") << "a," << "a,";
        QTest::newRow("ends in a slash") << "a/" << "a/.";
        QTest::newRow("ends in a digit") << "code 5" << "code 5.";
        QTest::newRow("ends in a double-byte character")
            << QStringLiteral("ファイル /x を作成できません") << QStringLiteral("ファイル /x を作成できません.");
        QTest::newRow("ends in a full-width stop") << QStringLiteral("終了。") << QStringLiteral("終了。.");
        // clang-format on
    }

    void errorReportTexts()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(glyph::errorReportText(message), shown);
    }

    // No exception crosses the event loop: the family and the C++ library's exceptions reach the
    // report, the silent one does not.
    void handlerGuard_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("family") << 0 << QStringList({"ファイル /t/x を作成できません."});
        QTest::newRow("silent") << 1 << QStringList();
        QTest::newRow("bad_alloc") << 2 << QStringList({"システム リソースが足りません."});
        QTest::newRow("runtime_error") << 3 << QStringList({"broken pipe."});
        QTest::newRow("out_of_range") << 4 << QStringList({"index 3 out of range."});
    }

    void handlerGuard()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, reported);
        Reports reports;
        bool after = false;
        glyph::guarded([&] {
            switch (kind) {
            case 0:
                throw EFCreateError("/t/x");
            case 1:
                throw EAbort();
            case 2:
                throw std::bad_alloc();
            case 3:
                throw std::runtime_error("broken pipe");
            default:
                throw std::out_of_range("index 3 out of range");
            }
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(reports.texts, reported);
    }

    void reportIsTitledWithTheApplication()
    {
        QString title;
        Application->setReportSinkForTesting([&](const QString& t, const QString&) { title = t; });
        Application->Title = QStringLiteral("Glyphbrowser");
        glyph::guarded([] { throw Exception("x"); });
        Application->setReportSinkForTesting({});
        QCOMPARE(title, QStringLiteral("Glyphbrowser"));
    }

    void onShowRunsOnceAcrossMinimiseAndRestore()
    {
        TForm1 form;
        QSignalSpy shows(&form, &TForm::OnShow);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.showMinimized();
        QTest::qWait(20);
        form.showNormal();
        QTest::qWait(20);
        QCOMPARE(shows.count(), 1);
    }

    // The client area is 592 x 354 below the menu bar; widening widens only the large-icon view;
    // making it taller grows only the file list in the left pane, and the filter box stays 3
    // pixels above the pane's bottom edge.
    void layoutFollowsTheWindow()
    {
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.centralWidget()->size() + QSize(0, form.StatusBar1->height()),
                 QSize(592, 354));
        QCOMPARE(form.Panel1->width(), 150);
        QCOMPARE(form.ListView2->width(), 188);
        QCOMPARE(form.ListView1->width(), 248);
        QCOMPARE(form.StatusBar1->height(), 19);
        QCOMPARE(form.DirectoryListBox1->height(), 110);
        auto* filter = form.findChild<QComboBox*>("FilterComboBox1");
        QCOMPARE(form.Panel1->height() - filter->geometry().bottom() - 1, 3);

        form.resize(form.width() + 100, form.height() + 60);
        QTRY_COMPARE(form.ListView1->width(), 348);
        QCOMPARE(form.Panel1->width(), 150);
        QCOMPARE(form.ListView2->width(), 188);
        QCOMPARE(form.DirectoryListBox1->height(), 110);
        QCOMPARE(form.Panel1->height() - filter->geometry().bottom() - 1, 3);
        auto* drives = form.findChild<QComboBox*>("DriveComboBox1");
        QCOMPARE(drives->geometry(), QRect(1, 1, 147, 18));
    }

    // The status line clips a long name: loading it changes neither the window's size nor its
    // minimum, on the screen's width or anywhere else.
    void longFileNameKeepsTheWindowSize_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("75 characters") << 75;
        QTest::newRow("204 characters") << 204;
    }

    void longFileNameKeepsTheWindowSize()
    {
        QFETCH(int, length);
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize size = form.size();
        const QSize minimum = form.minimumSize();
        const QByteArray name = QByteArray(length - 4, 'n') + ".exe";
        form.LoadIconsFromFile("/no/such/folder/" + name);
        QTest::qWait(50);
        QVERIFY(form.StatusBar1->SimpleText().endsWith(QString::fromLatin1(name)));
        QCOMPARE(form.size(), size);
        QCOMPARE(form.minimumSize(), minimum);
        QVERIFY(form.minimumSizeHint().width() < 592);
    }

    // Where the status line cuts its text it ends in an ellipsis, and shows the whole text again
    // once the window is wide enough; a screen reader reads the whole line (its accessible name).
    void statusLineShowsWhereItIsCut_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("width"); // of the window
        QTest::addColumn<bool>("cut");
        const QByteArray longName = QByteArray(120, 'n') + ".exe";
        QTest::newRow("short name") << QByteArray("short.exe") << 592 << false;
        QTest::newRow("long name") << longName << 592 << true;
        QTest::newRow("long Japanese name")
            << QStringLiteral("アイコンがたくさん入っているとても長い名前のプログラム%1.exe")
                   .arg(QString(40, u'長'))
                   .toUtf8()
            << 592 << true;
        QTest::newRow("long name, wide window") << longName << 1600 << false;
    }

    void statusLineShowsWhereItIsCut()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, width);
        QFETCH(bool, cut);
        TForm1 form;
        form.resize(width, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LoadIconsFromFile("/no/such/folder/" + name);
        const QString whole = QStringLiteral("\u30000個のアイコン ") + QString::fromUtf8(name);
        QCOMPARE(form.StatusBar1->SimpleText(), whole);

        auto* line = form.StatusBar1->findChild<QLabel*>(QStringLiteral("SimpleText"));
        QVERIFY(line);
        QTRY_VERIFY(line->fontMetrics().horizontalAdvance(line->text())
                    <= line->contentsRect().width());
        QCOMPARE(line->accessibleName(), whole);
        if (!cut) {
            QCOMPARE(line->text(), whole);
            return;
        }
        QVERIFY2(line->text().endsWith(u'…'), qPrintable(line->text()));
        QVERIFY2(whole.startsWith(line->text().chopped(1)), qPrintable(line->text()));
        QVERIFY(line->text().size() > 10); // the start of the line stays readable

        // Widened, the line shows its whole text.
        form.resize(1600, form.height());
        QTRY_COMPARE(line->text(), whole);
    }

    // The left pane's controls follow the window and the splitters at every size, in any order
    // of moves: Panel2 keeps its four distances, the lists fill it.
    void leftPaneFollows_data()
    {
        // clang-format off
        QTest::addColumn<QList<int>>("steps"); // pairs: what (0 window, 2 Splitter2, 3 Splitter3), by
        QTest::addColumn<int>("fileListWidth");
        QTest::addColumn<int>("directoryHeight");
        QTest::newRow("taller window") << QList<int>{0, 200} << 150 << 110;
        QTest::newRow("Splitter3 widens the pane") << QList<int>{3, 60} << 210 << 110;
        QTest::newRow("Splitter2, then taller") << QList<int>{2, 40, 0, 100} << 150 << 150;
        QTest::newRow("taller, Splitter3, Splitter2, taller")
            << QList<int>{0, 80, 3, 50, 2, -40, 0, 60} << 200 << 70;
        // clang-format on
    }

    void leftPaneFollows()
    {
        QFETCH(QList<int>, steps);
        QFETCH(int, fileListWidth);
        QFETCH(int, directoryHeight);
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(layout_checks::check(form), QStringList());
        int taller = 0;
        for (int i = 0; i + 1 < steps.size(); i += 2) {
            const int by = steps[i + 1];
            if (steps[i] == 0) {
                taller += by;
                form.resize(form.width(), form.height() + by);
            } else if (steps[i] == 2) {
                drag(form.Splitter2, QPoint(0, by));
            } else {
                drag(form.Splitter3, QPoint(by, 0));
            }
            QTest::qWait(20);
            QCOMPARE(layout_checks::check(form), QStringList());
        }
        QCOMPARE(form.FileListBox1->width(), fileListWidth);
        QCOMPARE(form.DirectoryListBox1->height(), directoryHeight);
        QCOMPARE(form.FileListBox1->height(), 171 + taller + 110 - directoryHeight);
    }

    // Each splitter keeps its own bounds: the resized control and the client control both keep
    // at least the splitter's MinSize.
    void splitterBounds_data()
    {
        // clang-format off
        QTest::addColumn<QString>("splitter");
        QTest::addColumn<QString>("resized");
        QTest::addColumn<int>("farAway");
        QTest::addColumn<int>("smallest");
        QTest::addColumn<int>("largest");
        QTest::addColumn<QString>("client");
        QTest::newRow("Splitter3") << "Splitter3" << "Panel1" << 1000 << 30 << 368 << "ListView1";
        QTest::newRow("Splitter1") << "Splitter1" << "ListView2" << 1000 << 3 << 433 << "ListView1";
        QTest::newRow("Splitter2") << "Splitter2" << "DirectoryListBox1" << 1000 << 30 << 251 << "FileListBox1";
        // clang-format on
    }

    void splitterBounds()
    {
        QFETCH(QString, splitter);
        QFETCH(QString, resized);
        QFETCH(int, farAway);
        QFETCH(int, smallest);
        QFETCH(int, largest);
        QFETCH(QString, client);
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* bar = form.findChild<TSplitter*>(splitter);
        auto* control = form.findChild<QWidget*>(resized);
        QVERIFY(bar && control);
        const bool vertical = splitter == "Splitter2";
        const auto extent = [&] { return vertical ? control->height() : control->width(); };
        auto* other = form.findChild<QWidget*>(client);
        const auto otherExtent = [&] { return vertical ? other->height() : other->width(); };
        const QSize window = form.size();

        // Away from the control: it grows up to its largest extent, and the client control keeps
        // exactly MinSize; the window never changes size through a splitter.
        const int grow = (splitter == "Splitter1") ? -farAway : farAway;
        drag(bar, vertical ? QPoint(0, grow) : QPoint(grow, 0));
        QTRY_COMPARE(extent(), largest);
        QTest::qWait(20);
        QCOMPARE(otherExtent(), bar->MinSize());
        QCOMPARE(form.size(), window);
        QCOMPARE(layout_checks::check(form), QStringList());
        // Towards it: it shrinks down to MinSize.
        drag(bar, vertical ? QPoint(0, -grow) : QPoint(-grow, 0));
        QTRY_COMPARE(extent(), smallest);
        QTest::qWait(20);
        QCOMPARE(form.size(), window);
        QCOMPARE(layout_checks::check(form), QStringList());
        // Esc abandons a drag.
        drag(bar, vertical ? QPoint(0, grow / 10) : QPoint(grow / 10, 0), true);
        QTest::qWait(20);
        QCOMPARE(extent(), smallest);
    }

    // A bar aligned alClient has no side: it resizes nothing.
    void clientAlignedSplitterResizesNothing()
    {
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Splitter3->setAlign(TSplitter::alClient);
        QCOMPARE(form.Splitter3->resizedControl(), nullptr);
        drag(form.Splitter3, QPoint(40, 0));
        QTest::qWait(20);
        QVERIFY(!form.Splitter3->dragging());
        QCOMPARE(form.Panel1->width(), 150);
        QCOMPARE(form.ListView1->width(), 248);
        QCOMPARE(form.ListView2->width(), 188);
    }

    // The line is shown while dragging and the size only changes on release.
    void splitterAppliesOnRelease()
    {
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* bar = form.findChild<TSplitter*>("Splitter3");
        const QPoint start = bar->mapToGlobal(QPoint(1, 10));
        send(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(bar, QEvent::MouseMove, start + QPoint(40, 0), Qt::LeftButton);
        QVERIFY(bar->dragging());
        QCOMPARE(form.Panel1->width(), 150);
        send(bar, QEvent::MouseButtonRelease, start + QPoint(40, 0), Qt::LeftButton);
        QTRY_COMPARE(form.Panel1->width(), 190);
    }

    // Status tips of the menus never erase the status line.
    void statusLineSurvivesMenuHovering()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LoadIconsFromFile(threeIcons_);
        const QString status = form.StatusBar1->SimpleText();
        for (QMenu* menu : {form.File1, form.Edit1, form.Help1, form.PopupMenu1}) {
            menu->popup(form.mapToGlobal(QPoint(10, 10)));
            for (QAction* action : menu->actions()) {
                menu->setActiveAction(action);
                QStatusTipEvent tip(QString{});
                QApplication::sendEvent(menu, &tip);
            }
            menu->hide();
        }
        QTest::qWait(20);
        QCOMPARE(form.StatusBar1->SimpleText(), status);
    }

    // Narrowing a view moves the last items of each row onto the rows below, and widening it
    // again puts every item back where it was: the views re-flow their grid on every resize
    // (an icon-mode list view otherwise keeps the layout it made first).
    void itemsReflowOnResize_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("ListView1, by the window") << "ListView1";
        QTest::newRow("ListView2, by Splitter1") << "ListView2";
    }

    void itemsReflowOnResize()
    {
        QFETCH(QString, view);
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LoadIconsFromFile(manyIcons_);
        auto* list = form.findChild<TListView*>(view);
        QVERIFY(list);
        const auto widen = [&](int by) {
            if (list == form.ListView1)
                form.resize(form.width() + by, form.height());
            else
                drag(form.Splitter1, QPoint(-by, 0));
        };
        QTRY_VERIFY(perRow(list) >= 3);
        const QList<QPoint> wide = itemPlaces(list);
        const int wideRow = perRow(list);
        const int width = list->width();

        widen(-60);
        QTRY_COMPARE(list->width(), width - 60);
        QTRY_VERIFY(perRow(list) < wideRow);
        const QList<QPoint> narrow = itemPlaces(list);
        const int narrowRow = perRow(list);
        // The first item that no longer fits starts the second row, under the first item.
        QCOMPARE(narrow[narrowRow].x(), narrow[0].x());
        QVERIFY(narrow[narrowRow].y() > narrow[0].y());
        QCOMPARE(narrow[2 * narrowRow].x(), narrow[0].x());

        widen(60);
        QTRY_COMPARE(list->width(), width);
        QTRY_COMPARE(itemPlaces(list), wide);
    }

    // A second click on the selected item opens its caption editor in the small-icon view only.
    void secondClickEditsOnlyInTheSmallView_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("edits");
        QTest::newRow("ListView1") << "ListView1" << false;
        QTest::newRow("ListView2") << "ListView2" << true;
    }

    void secondClickEditsOnlyInTheSmallView()
    {
        QFETCH(QString, view);
        QFETCH(bool, edits);
        TForm1 form;
        form.resize(592, 354 + form.menuBar()->sizeHint().height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        form.LoadIconsFromFile(threeIcons_);
        auto* list = form.findChild<TListView*>(view);
        QTRY_VERIFY(list->visualRect(list->Items()->index(0)).isValid());
        const QPoint at = list->visualRect(list->Items()->index(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(list->Selected().has_value());
        QTest::qWait(QApplication::doubleClickInterval() + 50); // not a double click
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (edits) {
            QTRY_VERIFY(list->captionEditor());
        } else {
            QTest::qWait(QApplication::doubleClickInterval() + 200);
            QVERIFY(!list->captionEditor());
        }
    }

    // Under a theme whose inactive selection is grey, the views keep their selection in the
    // active colour while they do not have the focus.
    void selectionKeepsItsColourWithoutFocus()
    {
        const QPalette themed = QApplication::palette();
        QPalette grey = themed;
        grey.setColor(QPalette::Inactive, QPalette::Highlight, Qt::lightGray);
        QApplication::setPalette(grey);
        const auto restore = qScopeGuard([&] { QApplication::setPalette(themed); });
        TForm1 form;
        for (TListView* view : {form.ListView1, form.ListView2})
            QCOMPARE(view->palette().color(QPalette::Inactive, QPalette::Highlight),
                     view->palette().color(QPalette::Active, QPalette::Highlight));
    }

    // A handle to an item that does not exist raises the list error, which the report shows,
    // and changes nothing.
    void itemHandleWithoutItem_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("stale"); // taken while the previous file's 1000 items were shown
        QTest::newRow("before the first") << -1 << false;
        QTest::newRow("past the last") << 3 << false;
        QTest::newRow("deleted by the next load") << 500 << true;
    }

    void itemHandleWithoutItem()
    {
        QFETCH(int, index);
        QFETCH(bool, stale);
        TForm1 form;
        if (stale)
            form.LoadIconsFromFile(manyIcons_);
        const TListItem item = form.ListView2->Items()->Item(index);
        form.LoadIconsFromFile(threeIcons_);
        const QString message =
            QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index);
        Reports reports;
        glyph::guarded([&] { item.Caption(); });
        glyph::guarded([&] { item.ImageIndex(); });
        glyph::guarded(
            [&] { form.ListView2->Items()->Item(index).setCaption(QStringLiteral("x")); });
        glyph::guarded([&] { form.ListView2->Items()->Item(index).setImageIndex(0); });
        QCOMPARE(reports.texts, QStringList(4, message));
        QCOMPARE(captions(form.ListView2), QStringList({"1", "2", "3"}));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(form.ListView2->Items()->Item(k).ImageIndex(), k);
    }

    // The menus carry their captions, access keys and the Copy shortcut text; the context menu's
    // Copy shows none.
    void menus()
    {
        TForm1 form;
        QCOMPARE(form.File1->title(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(form.Edit1->title(), QStringLiteral("編集(&E)"));
        QCOMPARE(form.Help1->title(), QStringLiteral("ヘルプ(&H)"));
        QStringList file;
        for (QAction* a : form.File1->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The layout's items, with the icon commands added after the save items (see
        // tests/forms/main/MenuTablesTest.cpp), then the folder gallery's, before the separator.
        QCOMPARE(file, QStringList({"Bitmapとして保存(&B)...", "Iconとして保存(&I)...",
                                    "アイコンの詳細(&D)...", "PNGとして保存(&P)...",
                                    "元のアイコンを保存(&O)...", "フォルダのアイコン一覧(&G)...",
                                    "-", "終了(&X)"}));
        QCOMPARE(form.Copy1->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        QVERIFY(form.Copy2->shortcut().isEmpty());
        QStringList popup;
        for (QAction* a : form.PopupMenu1->actions())
            popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(popup, QStringList({"コピー(&C)", "-", "Bitmapとして保存(&B)...",
                                     "Iconとして保存(&I)...", "アイコンの詳細(&D)...",
                                     "PNGとして保存(&P)...", "元のアイコンを保存(&O)..."}));
        QCOMPARE(form.About1->text(), QStringLiteral("バージョン情報(&A)..."));
        for (QAction* a :
             {form.SaveAsBitmap1, form.SaveAsIcon1, form.Copy1, form.Copy2, form.SaveAsBitmap2,
              form.SaveAsIcon2, form.Exit1, form.About1, form.FolderIcons1})
            QVERIFY(a->isEnabled());
    }

private:
    static void send(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button)
    {
        const QPoint local = target->mapFromGlobal(global);
        QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }

    static void drag(TSplitter* bar, QPoint by, bool abandon = false)
    {
        const QPoint start = bar->mapToGlobal(QPoint(1, 1));
        send(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(bar, QEvent::MouseMove, start + by / 2, Qt::LeftButton);
        send(bar, QEvent::MouseMove, start + by, Qt::LeftButton);
        if (abandon) {
            QTest::keyClick(bar, Qt::Key_Escape);
            send(bar, QEvent::MouseMove, start + by, Qt::LeftButton);
        }
        send(bar, QEvent::MouseButtonRelease, start + by, Qt::LeftButton);
    }
};

int main(int argc, char** argv)
{
    QApplication qtApplication(argc, argv);
    static char program[] = "glyphbrowser";
    static char* programArgv[] = {program, nullptr};
    static int programArgc = 1;
    TApplication application(programArgc, programArgv);
    application.Title = QStringLiteral("Glyphbrowser");
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
