// The keyboard in the main window: the first arrow key in a catalogue view entered by Tab selects
// icon 1; the control focused at start-up shows the same focus mark as after Tab; Ctrl+Insert,
// the other copy chord, does what Ctrl+C does (the icon from a view with a selection, nothing
// elsewhere) and never copies an item's text.

#include "tests/support/forms/FormHarness.h"

#include "platform/vcl/TDriveComboBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TFilterComboBox.h"

#include <QClipboard>
#include <QMimeData>

namespace {

const QString kSentinel = QStringLiteral("what the user copied");

// "" while the clipboard still holds the user's text, else what replaced it.
QString clipboardState()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText() && data->text() == kSentinel && !data->hasImage())
        return QString();
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return QStringLiteral("text: ") + (data ? data->text() : QString());
    for (int k = 0; k < 3; ++k)
        if (image.convertToFormat(QImage::Format_RGB32)
            == harness::expectedBitmap(k, image.width()))
            return QStringLiteral("icon %1 at %2").arg(k).arg(image.width());
    return QStringLiteral("an unknown image");
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private:
    harness::Workspace workspace_;

    // Tab from the filter box (the control before ListView1) into the named view.
    static void tabInto(TForm1& form, TListView* view)
    {
        form.FilterComboBox1->setFocus(Qt::TabFocusReason);
        while (QApplication::focusWidget() != view
               && QApplication::focusWidget() != form.DriveComboBox1)
            harness::key(Qt::Key_Tab);
    }

private slots:
    void initTestCase() { QVERIFY(workspace_.enter()); }

    void firstArrowAfterTabSelectsTheFirstIcon_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("key");
        QTest::newRow("large view, Right") << "ListView1" << int(Qt::Key_Right);
        QTest::newRow("large view, Down") << "ListView1" << int(Qt::Key_Down);
        QTest::newRow("small view, Right") << "ListView2" << int(Qt::Key_Right);
        QTest::newRow("small view, Down") << "ListView2" << int(Qt::Key_Down);
    }

    void firstArrowAfterTabSelectsTheFirstIcon()
    {
        QFETCH(QString, view);
        QFETCH(int, key);
        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file));
        auto* target = form.findChild<TListView*>(view);
        tabInto(form, target);
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(!target->Selected());
        harness::key(Qt::Key(key));
        QVERIFY(target->Selected());
        QCOMPARE(target->Selected()->Index(), 0);
        // A second load starts over: no current item again.
        form.LoadIconsFromFile(workspace_.file);
        harness::key(Qt::Key(key));
        QVERIFY(target->Selected());
        QCOMPARE(target->Selected()->Index(), 0);
    }

    // The drive list, focused at start-up, looks as it does when Tab brings the focus back to it,
    // and not as it does without the focus.
    void focusMarkAtStartUp()
    {
        TForm1 form;
        QVERIFY(harness::showActive(form));
        QTRY_COMPARE(QApplication::focusWidget(), form.DriveComboBox1);
        QTest::qWait(20);
        const QImage atStart = form.DriveComboBox1->grab().toImage();
        for (int i = 0; i < 6; ++i)
            harness::key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.DriveComboBox1);
        QTest::qWait(20);
        const QImage afterTab = form.DriveComboBox1->grab().toImage();
        form.FileListBox1->setFocus(Qt::MouseFocusReason);
        QTest::qWait(20);
        const QImage unfocused = form.DriveComboBox1->grab().toImage();
        QVERIFY2(afterTab != unfocused, "the style draws no focus mark to compare");
        QVERIFY2(atStart == afterTab, "the focused drive list shows no focus mark at start-up");
    }

    void ctrlInsert_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("selected1");
        QTest::addColumn<int>("selected2");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("large view, selection") << "ListView1" << 2 << -1 << "icon 2 at 32";
        QTest::newRow("small view, selection") << "ListView2" << -1 << 1 << "icon 1 at 16";
        QTest::newRow("large view, no selection") << "ListView1" << -1 << 1 << "";
        QTest::newRow("file list with a chosen file") << "FileListBox1" << 1 << 1 << "";
        QTest::newRow("directory list") << "DirectoryListBox1" << 1 << 1 << "";
    }

    void ctrlInsert()
    {
        QFETCH(QString, focus);
        QFETCH(int, selected1);
        QFETCH(int, selected2);
        QFETCH(QString, clipboard);
        TForm1 form;
        QVERIFY(harness::showActive(form));
        if (focus == QLatin1String("FileListBox1")) {
            form.FileListBox1->setFocus(Qt::TabFocusReason);
            harness::key(Qt::Key_Down); // chooses three.exe, which loads it
        }
        form.LoadIconsFromFile(workspace_.file);
        if (selected1 >= 0)
            form.ListView1->selectItem(selected1);
        if (selected2 >= 0)
            form.ListView2->selectItem(selected2);
        auto* control = form.findChild<QWidget*>(focus);
        control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QGuiApplication::clipboard()->setText(kSentinel);
        harness::key(Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(clipboardState(), clipboard);
    }
};

GLYPH_FORM_TEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
