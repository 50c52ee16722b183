// Ctrl+C in the main window: wherever the focus is, the key runs the Edit menu's handler and then
// Copy if that left it enabled, and nothing else gets the key (an item view would copy its item's
// text, a caption editor its text). Other chords with C, and Ctrl+C in a modal box or an open
// popup, do not copy the icon.

#include "tests/support/forms/FormHarness.h"

#include "forms/about/About.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace {

// init() puts this on the clipboard before each test function and each data row, so a key that
// copies nothing leaves a known value behind, which clipboardState() reports as "".
const QString kSentinel = QStringLiteral("sentinel text");

// Counts the C key presses that reach a widget.
class KeySpy : public QObject {
public:
    // The filter sits on the target itself, so it sees only events delivered to that widget; a key
    // consumed earlier on its way is not counted.
    explicit KeySpy(QWidget* target) : target_(target) { target->installEventFilter(this); }
    ~KeySpy() override
    {
        // The QPointer turns null if the widget dies before the spy, as a caption editor could
        // when editing ends.
        if (target_)
            target_->removeEventFilter(this);
    }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Modifiers are not looked at, so Ctrl+Shift+C counts too. The ShortcutOverride event Qt
        // may send ahead of a key press has another type and is not counted.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_C)
            ++presses;
        // False passes the event on: the widget still acts on the key, and whatever it copies
        // shows up in clipboardState().
        return false;
    }

private:
    QPointer<QWidget> target_;
};

// What the clipboard holds: "" when it still holds the sentinel text, else the image's size and
// whether its pixels are icon k's bitmap.
QString clipboardState()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return QStringLiteral("(empty)");
    // Text alone is not enough: the sentinel together with an image would still mean that
    // something was copied.
    if (data->hasText() && data->text() == kSentinel && !data->hasImage())
        return QString();
    const QImage image = QGuiApplication::clipboard()->image();
    // The foreign text goes into the result, so a failed comparison shows what a control copied in
    // place of the icon.
    if (image.isNull())
        return QStringLiteral("text: ") + data->text();
    // QImage equality also depends on the format, hence the conversion. The expected bitmap is
    // made at the width found: a 16 px image equal to icon 0 at 16 gives "icon 0 at 16".
    for (int k = 0; k < 3; ++k)
        if (image.convertToFormat(QImage::Format_RGB32)
            == harness::expectedBitmap(k, image.width()))
            return QStringLiteral("icon %1 at %2").arg(k).arg(image.width());
    return QStringLiteral("an unknown %1 x %2 image").arg(image.width()).arg(image.height());
}

} // namespace

class CopyShortcutTest : public QObject {
    Q_OBJECT

private:
    harness::Workspace workspace_;

private slots:
    void initTestCase() { QVERIFY(workspace_.enter()); }

    void init() { QGuiApplication::clipboard()->setText(kSentinel); }

    void ctrlC_data()
    {
        // clang-format off
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("selected1");  // -1: none
        // The same for ListView2; both views can have a selection at once, and the focus decides
        // which one counts.
        QTest::addColumn<int>("selected2");
        QTest::addColumn<int>("current1");   // current item of ListView1 without selection, -1: none
        QTest::addColumn<bool>("editing");   // caption editor open in ListView2
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copyEnabledBefore");
        QTest::addColumn<QString>("clipboard"); // "" for untouched

        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("large view, selection") << "ListView1" << 2 << -1 << -1 << false << ctrl << true << "icon 2 at 32";
        QTest::newRow("small view, selection") << "ListView2" << -1 << 0 << -1 << false << ctrl << true << "icon 0 at 16";
        // Copy starts disabled although an icon is selected. The copy succeeds only if the Edit
        // menu's handler runs first and enables it.
        QTest::newRow("greyed at the last opening")
            << "ListView1" << 1 << -1 << -1 << false << ctrl << false << "icon 1 at 32";
        // The reverse case: Copy starts enabled with nothing selected, and the handler has to
        // disable it before it can run.
        QTest::newRow("large view, current item, no selection")
            << "ListView1" << -1 << -1 << 1 << false << ctrl << true << "";
        QTest::newRow("large view, current item, Copy greyed")
            << "ListView1" << -1 << -1 << 1 << false << ctrl << false << "";
        QTest::newRow("small view empty, large view selected")
            << "ListView2" << 1 << -1 << -1 << false << ctrl << true << "";
        QTest::newRow("caption editor") << "ListView2" << -1 << 1 << -1 << true << ctrl << false << "icon 1 at 16";
        // From here to the filter list, both views have a selection but the focus is in neither,
        // so nothing may be copied.
        QTest::newRow("drive list") << "DriveComboBox1" << 1 << 1 << -1 << false << ctrl << true << "";
        QTest::newRow("directory list") << "DirectoryListBox1" << 1 << 1 << -1 << false << ctrl << true << "";
        QTest::newRow("file list") << "FileListBox1" << 1 << 1 << -1 << false << ctrl << true << "";
        QTest::newRow("directory list, Copy greyed")
            << "DirectoryListBox1" << 1 << 1 << -1 << false << ctrl << false << "";
        QTest::newRow("filter list") << "FilterComboBox1" << 1 << 1 << -1 << false << ctrl << true << "";
        QTest::newRow("Ctrl+Shift+C") << "ListView1" << 1 << -1 << -1 << false << ctrlShift << true << "";
        QTest::newRow("Ctrl+Alt+C") << "ListView1" << 1 << -1 << -1 << false << ctrlAlt << true << "";
        QTest::newRow("Ctrl+Shift+C in the editor")
            << "ListView2" << -1 << 1 << -1 << true << ctrlShift << true << "";
        // clang-format on
    }

    // Sets up selection, focus and editor first and Copy's state last, then sends one chord and
    // checks the clipboard, the spy and Copy's state after it.
    void ctrlC()
    {
        QFETCH(QString, focus);
        QFETCH(int, selected1);
        QFETCH(int, selected2);
        QFETCH(int, current1);
        QFETCH(bool, editing);
        QFETCH(int, modifiers);
        QFETCH(bool, copyEnabledBefore);
        QFETCH(QString, clipboard);

        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file, selected1, selected2));
        if (current1 >= 0) {
            // NoUpdate moves the current item without selecting it, which gives a view with a
            // current item but no selected icon.
            form.ListView1->selectionModel()->setCurrentIndex(
                form.ListView1->model()->index(current1, 0), QItemSelectionModel::NoUpdate);
            QVERIFY(!form.ListView1->Selected());
        }
        auto* control = form.findChild<QWidget*>(focus);
        QVERIFY(control);
        control->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), control);
        if (editing) {
            form.ListView2->edit(form.ListView2->currentIndex());
            QTRY_VERIFY(form.ListView2->captionEditor());
            auto* editor = qobject_cast<QLineEdit*>(form.ListView2->captionEditor());
            QVERIFY(editor);
            // With text selected, the editor would have something of its own to copy if the key
            // reached it.
            editor->selectAll();
            QVERIFY(editor->hasSelectedText());
        }
        // While a caption is edited the focus is in the editor, not in the view, so the spy goes
        // on the widget that really has it.
        QWidget* receiver = QApplication::focusWidget();
        QVERIFY(receiver && receiver->window() == &form);
        form.Copy1->setEnabled(copyEnabledBefore);

        KeySpy spy(receiver);
        harness::key(Qt::Key_C, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clipboardState(), clipboard);
        if (modifiers == Qt::ControlModifier) {
            // Consumed before the control sees it; the Edit menu's handler ran.
            QCOMPARE(spy.presses, 0);
            // Holds whatever the starting state: in the greyed row with icon 1 selected, Copy goes
            // from disabled to enabled.
            QCOMPARE(form.Copy1->isEnabled(), form.HasSelectedIcon());
        } else {
            QCOMPARE(form.Copy1->isEnabled(), copyEnabledBefore);
        }
        if (editing)
            QVERIFY(form.ListView2->captionEditor());
    }

    // Ctrl+C in the modal About box leaves the clipboard alone.
    void ctrlCInTheAboutBox()
    {
        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file, 0));
        form.ListView1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView1);

        TAboutBox box(&form);
        // A value clipboardState() never returns, so a callback that did not run cannot pass for
        // an untouched clipboard.
        QString seen = QStringLiteral("(not run)");
        bool wasModal = false;
        // exec() blocks until the box closes, so the key is sent from a timer that fires inside
        // its event loop; accept() then ends that loop.
        QTimer::singleShot(0, &box, [&] {
            wasModal = QApplication::activeModalWidget() == &box;
            QApplication::setActiveWindow(&box);
            harness::key(Qt::Key_C, Qt::ControlModifier);
            seen = clipboardState();
            box.accept();
        });
        box.exec();
        QVERIFY(wasModal);
        QCOMPARE(seen, QString());
        // Read again after the box has closed, in case the key took effect only then.
        QCOMPARE(clipboardState(), QString());
    }

    // With the context menu open, Ctrl+C is not the window's.
    void ctrlCWithThePopupOpen()
    {
        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file, 0));
        form.ListView1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.ListView1);
        // Unlike exec(), popup() returns at once, so the test can send the key itself while the
        // menu is open.
        form.PopupMenu1->popup(form.ListView1->mapToGlobal(QPoint(20, 20)));
        QTRY_COMPARE(QApplication::activePopupWidget(), form.PopupMenu1);
        harness::key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardState(), QString());
        form.PopupMenu1->hide();
        QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
        // Closed, the key copies again.
        harness::key(Qt::Key_C, Qt::ControlModifier);
        // Icon 0 is still selected, so this copy shows that the open menu, not a missing
        // selection, held the first key back.
        QCOMPARE(clipboardState(), QStringLiteral("icon 0 at 32"));
    }
};

GLYPH_FORM_TEST_MAIN(CopyShortcutTest)
#include "CopyShortcutTest.moc"
