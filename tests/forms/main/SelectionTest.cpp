// Which control counts as the window's focused one, and the File and Edit menus' availability:
// the save and copy items are enabled exactly when a catalogue view with a selected icon has the
// focus, set each time the menu is about to open, whether by mouse, by its access key or by
// moving along the menu bar with the arrow keys, and read while the menu is open.

#include "tests/support/forms/FormHarness.h"

#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TDriveComboBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TFilterComboBox.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

using harness::key;

enum class Opening { AccessKeys, Mouse, AltTapArrows };

// The flags as the menus showed them while open.
struct Seen {
    QList<bool> file; // SaveAsBitmap1 && SaveAsIcon1 and the icon commands after them (all
                      // checked equal), per File opening
    QList<bool> edit; // Copy1, per Edit opening
    QString error;
};

// Also waits for the platform to give the menu the keyboard, so that no activation is left in the
// queue to arrive after the menu has closed.
bool waitForPopup(QMenu* menu)
{
    return QTest::qWaitFor(
        [&] {
            return QApplication::activePopupWidget() == menu && menu->windowHandle()
                   && QGuiApplication::focusWindow() == menu->windowHandle();
        },
        2000);
}

// Escape closes the menu and leaves the menu bar highlighted; a second Escape leaves the menu bar.
bool closeMenus(TForm1& form)
{
    key(Qt::Key_Escape);
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000))
        return false;
    if (!harness::keyboardBackTo(form))
        return false;
    if (form.MainMenu1->hasFocus())
        key(Qt::Key_Escape);
    return !form.MainMenu1->hasFocus();
}

// Before each opening the flags are set the other way round, so only the menus' own handlers
// can make them right.
void preset(TForm1& form, bool value)
{
    form.SaveAsBitmap1->setEnabled(value);
    form.SaveAsIcon1->setEnabled(value);
    form.Copy1->setEnabled(value);
    for (QAction* item : {form.Details1, form.SaveAsPng1, form.SaveOriginal1})
        item->setEnabled(value);
}

bool readFile(TForm1& form, Seen& seen)
{
    if (!waitForPopup(form.File1)) {
        seen.error = QStringLiteral("File menu did not open");
        return false;
    }
    if (form.SaveAsBitmap1->isEnabled() != form.SaveAsIcon1->isEnabled())
        seen.error = QStringLiteral("the two save items differ");
    for (QAction* item : {form.Details1, form.SaveAsPng1, form.SaveOriginal1})
        if (item->isEnabled() != form.SaveAsBitmap1->isEnabled())
            seen.error = item->objectName() + QStringLiteral(" differs from the save items");
    seen.file << form.SaveAsBitmap1->isEnabled();
    return true;
}

bool readEdit(TForm1& form, Seen& seen)
{
    if (!waitForPopup(form.Edit1)) {
        seen.error = QStringLiteral("Edit menu did not open");
        return false;
    }
    seen.edit << form.Copy1->isEnabled();
    return true;
}

void clickMenuBar(TForm1& form, QMenu* menu)
{
    const QPoint at = form.MainMenu1->actionGeometry(menu->menuAction()).center();
    QTest::mousePress(form.MainMenu1, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(form.MainMenu1, Qt::LeftButton, Qt::NoModifier, at);
}

Seen openMenus(TForm1& form, Opening how, bool presetValue)
{
    Seen seen;
    switch (how) {
    case Opening::AccessKeys:
        preset(form, presetValue);
        key(Qt::Key_F, Qt::AltModifier);
        if (!readFile(form, seen) || !closeMenus(form))
            break;
        preset(form, presetValue);
        key(Qt::Key_E, Qt::AltModifier);
        if (!readEdit(form, seen))
            break;
        if (!closeMenus(form))
            seen.error = QStringLiteral("the menus did not close");
        break;
    case Opening::Mouse:
        preset(form, presetValue);
        clickMenuBar(form, form.File1);
        if (!readFile(form, seen) || !closeMenus(form))
            break;
        preset(form, presetValue);
        clickMenuBar(form, form.Edit1);
        if (!readEdit(form, seen))
            break;
        if (!closeMenus(form))
            seen.error = QStringLiteral("the menus did not close");
        break;
    case Opening::AltTapArrows:
        // Alt alone highlights File; Down opens it; Right moves to Edit, Left back to File.
        preset(form, presetValue);
        harness::altTap();
        if (!form.MainMenu1->hasFocus()) {
            seen.error = QStringLiteral("Alt did not highlight the menu bar");
            break;
        }
        key(Qt::Key_Down);
        if (!readFile(form, seen))
            break;
        preset(form, presetValue);
        key(Qt::Key_Right);
        if (!readEdit(form, seen))
            break;
        preset(form, presetValue);
        key(Qt::Key_Left);
        if (!readFile(form, seen))
            break;
        if (!closeMenus(form))
            seen.error = QStringLiteral("the menus did not close");
        break;
    }
    return seen;
}

} // namespace

class SelectionTest : public QObject {
    Q_OBJECT

private:
    harness::Workspace workspace_;

private slots:
    void initTestCase() { QVERIFY(workspace_.enter()); }

    void availability_data()
    {
        QTest::addColumn<QString>("focus"); // control given the focus
        QTest::addColumn<int>("selected1"); // item selected in ListView1, -1 for none
        QTest::addColumn<int>("selected2"); // in ListView2
        QTest::addColumn<bool>("editing");  // a caption editor open in ListView2
        QTest::addColumn<int>("opening");
        QTest::addColumn<bool>("expected");

        struct Situation {
            const char* name;
            const char* focus;
            int selected1, selected2;
            bool editing, expected;
        };
        const Situation situations[] = {
            {"drive list", "DriveComboBox1", 1, 1, false, false},
            {"directory list", "DirectoryListBox1", 1, 1, false, false},
            {"file list", "FileListBox1", 1, 1, false, false},
            {"filter list", "FilterComboBox1", 1, 1, false, false},
            {"large view, no selection", "ListView1", -1, -1, false, false},
            {"large view, selection", "ListView1", 2, -1, false, true},
            {"small view, no selection", "ListView2", -1, -1, false, false},
            {"small view, selection", "ListView2", -1, 0, false, true},
            {"large view empty, small view selected", "ListView1", -1, 1, false, false},
            {"small view empty, large view selected", "ListView2", 1, -1, false, false},
            {"caption editor in the small view", "ListView2", -1, 1, true, true},
        };
        const std::pair<const char*, Opening> openings[] = {
            {"access keys", Opening::AccessKeys},
            {"mouse", Opening::Mouse},
            {"Alt, arrows", Opening::AltTapArrows},
        };
        for (const Situation& s : situations)
            for (const auto& [how, opening] : openings)
                QTest::addRow("%s; %s", s.name, how)
                    << QString::fromLatin1(s.focus) << s.selected1 << s.selected2 << s.editing
                    << int(opening) << s.expected;
    }

    void availability()
    {
        QFETCH(QString, focus);
        QFETCH(int, selected1);
        QFETCH(int, selected2);
        QFETCH(bool, editing);
        QFETCH(int, opening);
        QFETCH(bool, expected);

        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file, selected1, selected2));
        auto* control = form.findChild<QWidget*>(focus);
        QVERIFY(control);
        control->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), control);
        if (editing) {
            form.ListView2->edit(form.ListView2->currentIndex());
            QTRY_VERIFY(form.ListView2->captionEditor());
            QCOMPARE(form.ActiveControl(), form.ListView2);
        }
        QCOMPARE(form.HasSelectedIcon(), expected);

        const Seen seen = openMenus(form, Opening(opening), !expected);
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        for (bool f : seen.file)
            QCOMPARE(f, expected);
        for (bool e : seen.edit)
            QCOMPARE(e, expected);
        QCOMPARE(seen.file.size() + seen.edit.size(),
                 Opening(opening) == Opening::AltTapArrows ? 3 : 2);

        // Closed again, the focus is back where it was (a caption being edited is still being
        // edited) and still counts as the same control.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(form.ActiveControl(), control);
        if (editing) {
            QVERIFY(form.ListView2->captionEditor());
            QCOMPARE(QApplication::focusWidget(), form.ListView2->captionEditor());
        } else {
            QCOMPARE(QApplication::focusWidget(), control);
        }
    }

    // The flags hold what the last opening set, whatever happens in between; each opening
    // re-reads the window.
    void flagsKeepTheirLastValue()
    {
        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file, 0));
        form.ListView1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView1);

        key(Qt::Key_F, Qt::AltModifier);
        QVERIFY(waitForPopup(form.File1));
        QVERIFY(form.SaveAsBitmap1->isEnabled());
        QVERIFY(closeMenus(form));

        // Into the file list, below its entries (a click on one would load that file): nothing
        // runs until the next opening.
        auto* files = form.FileListBox1;
        const QPoint below(5, files->viewport()->height() - 3);
        QVERIFY(!files->indexAt(below).isValid());
        QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, below);
        QTRY_COMPARE(form.ActiveControl(), files);
        QVERIFY(form.SaveAsBitmap1->isEnabled());
        QVERIFY(form.SaveAsIcon1->isEnabled());

        key(Qt::Key_F, Qt::AltModifier);
        QVERIFY(waitForPopup(form.File1));
        QVERIFY(!form.SaveAsBitmap1->isEnabled());
        QVERIFY(!form.SaveAsIcon1->isEnabled());
        QVERIFY(closeMenus(form));

        // Back to the view with its selection: still greyed until File opens again.
        form.ListView1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView1);
        QVERIFY(!form.SaveAsBitmap1->isEnabled());
        // The Edit menu's opening sets only Copy.
        key(Qt::Key_E, Qt::AltModifier);
        QVERIFY(waitForPopup(form.Edit1));
        QVERIFY(form.Copy1->isEnabled());
        QVERIFY(closeMenus(form));
        QVERIFY(!form.SaveAsBitmap1->isEnabled());
        key(Qt::Key_F, Qt::AltModifier);
        QVERIFY(waitForPopup(form.File1));
        QVERIFY(form.SaveAsBitmap1->isEnabled());
        QVERIFY(closeMenus(form));
    }

    // Only the two catalogue views count: another list view of the class, or a plain list view
    // carrying the name, does not, however its selection stands.
    void onlyTheCatalogueViewsCount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("TListView named otherwise") << "TListView";
        QTest::newRow("QListView named ListView1") << "QListView";
    }

    void onlyTheCatalogueViewsCount()
    {
        QFETCH(QString, kind);
        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file, 0));
        QListView* other = nullptr;
        if (kind == QLatin1String("TListView")) {
            auto* view = new TListView(form.centralWidget());
            view->setObjectName(QStringLiteral("ListView3"));
            view->Items()->Add().setCaption(QStringLiteral("x"));
            view->selectItem(0);
            other = view;
        } else {
            other = new QListView(form.centralWidget());
            other->setObjectName(QStringLiteral("ListView1"));
            other->setModel(form.ListView1->model());
            other->setSelectionModel(form.ListView1->selectionModel());
        }
        other->show();
        QVERIFY(!other->selectionModel()->selectedIndexes().isEmpty());
        other->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), other);
        QVERIFY(!form.HasSelectedIcon());
        form.File1Click();
        form.Edit1Click();
        QVERIFY(!form.SaveAsBitmap1->isEnabled());
        QVERIFY(!form.SaveAsIcon1->isEnabled());
        QVERIFY(!form.Copy1->isEnabled());
    }

    // A control given the focus while the window is inactive is the window's control from then
    // on, as it is the one that gets the keyboard when the window is activated.
    void focusGivenWhileInactive_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("expected");
        QTest::newRow("large view") << "ListView1" << true;
        QTest::newRow("small view") << "ListView2" << true;
        QTest::newRow("file list") << "FileListBox1" << false;
    }

    void focusGivenWhileInactive()
    {
        QFETCH(QString, focus);
        QFETCH(bool, expected);
        TForm1 form;
        QVERIFY(harness::showActive(form));
        form.LoadIconsFromFile(workspace_.file);
        form.ListView1->selectItem(0);
        form.ListView2->selectItem(0);
        QWidget* start = focus == QLatin1String("FileListBox1")
                             ? static_cast<QWidget*>(form.ListView1)
                             : form.FileListBox1;
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), start);
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));

        auto* control = form.findChild<QWidget*>(focus);
        control->setFocus(Qt::OtherFocusReason);
        QCOMPARE(form.ActiveControl(), control);
        QCOMPARE(form.HasSelectedIcon(), expected);

        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), control);
        QCOMPARE(form.ActiveControl(), control);
    }

    // The focus in another window (the About box, a dialog) leaves the main window's control as
    // it was.
    void focusElsewhereKeepsTheControl()
    {
        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file));
        form.ListView2->selectItem(1);
        form.ListView2->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView2);
        QWidget other;
        auto* edit = new QLineEdit(&other);
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        edit->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(form.ActiveControl(), form.ListView2);
        QVERIFY(form.HasSelectedIcon());
    }
};

GLYPH_FORM_TEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
