// The catalogue views' context menu: a right press focuses the view and selects the item under
// the pointer; releasing the right button over a view that has a selected item opens the menu
// with its top-left corner at the pointer. Its commands act on that view.

#include "tests/support/forms/FormHarness.h"

#include "platform/vcl/TFileListBox.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace {

struct Outcome {
    QWidget* popup = nullptr; // the popup open while the release was handled
    QPoint topLeft;
    bool checked = false;
};

// Presses and releases `button` at `at` in the view's viewport. Whatever popup opens is looked at
// from inside its own event loop, `inside` runs there, and a popup still open is then closed.
Outcome click(TListView* view, Qt::MouseButton button, QPoint at,
              const std::function<void()>& inside = {})
{
    Outcome outcome;
    QTimer::singleShot(0, view, [&] {
        outcome.checked = true;
        outcome.popup = QApplication::activePopupWidget();
        if (!outcome.popup)
            return;
        outcome.topLeft = outcome.popup->geometry().topLeft();
        if (inside)
            inside();
        if (QApplication::activePopupWidget())
            harness::key(Qt::Key_Escape);
        if (QWidget* still = QApplication::activePopupWidget())
            still->close();
    });
    QTest::mousePress(view->viewport(), button, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, at);
    (void)QTest::qWaitFor([&] { return outcome.checked; },
                          2000); // the caller checks outcome.checked
    return outcome;
}

QPoint itemCentre(TListView* view, int index)
{
    return view->visualRect(view->model()->index(index, 0)).center();
}

// A point of the viewport below every item.
QPoint emptySpot(TListView* view)
{
    return QPoint(view->viewport()->width() / 2, view->viewport()->height() - 5);
}

} // namespace

class ContextMenuTest : public QObject {
    Q_OBJECT

private:
    harness::Workspace workspace_;

private slots:
    void initTestCase() { QVERIFY(workspace_.enter()); }

    void release_data()
    {
        // clang-format off
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("item");        // under the pointer; -1: empty space
        QTest::addColumn<int>("preselected"); // selected in that view before; -1: none
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<bool>("opens");

        const int right = Qt::RightButton, left = Qt::LeftButton, middle = Qt::MiddleButton;
        QTest::newRow("right on an item, large view") << "ListView1" << right << 2 << -1 << 2 << true;
        QTest::newRow("right on an item, small view") << "ListView2" << right << 1 << -1 << 1 << true;
        QTest::newRow("right on another item") << "ListView1" << right << 0 << 2 << 0 << true;
        QTest::newRow("right on empty space, no selection") << "ListView1" << right << -1 << -1 << -1 << false;
        QTest::newRow("right on empty space, small view") << "ListView2" << right << -1 << -1 << -1 << false;
        QTest::newRow("right on empty space, selection") << "ListView2" << right << -1 << 2 << 2 << true;
        QTest::newRow("left on an item") << "ListView1" << left << 1 << -1 << 1 << false;
        QTest::newRow("left on an item, small view") << "ListView2" << left << 1 << 0 << 1 << false;
        QTest::newRow("middle on a selected item") << "ListView1" << middle << 1 << 1 << 1 << false;
        QTest::newRow("middle, small view") << "ListView2" << middle << 0 << 0 << 0 << false;
        // clang-format on
    }

    void release()
    {
        QFETCH(QString, view);
        QFETCH(int, button);
        QFETCH(int, item);
        QFETCH(int, preselected);
        QFETCH(int, selectedAfter);
        QFETCH(bool, opens);

        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file));
        auto* target = form.findChild<TListView*>(view);
        QVERIFY(target);
        if (preselected >= 0)
            target->selectItem(preselected);
        form.FileListBox1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.FileListBox1);

        const QPoint at = item >= 0 ? itemCentre(target, item) : emptySpot(target);
        if (item < 0)
            QVERIFY(!target->indexAt(at).isValid());
        const Outcome outcome = click(target, Qt::MouseButton(button), at);
        QVERIFY(outcome.checked);
        if (opens) {
            QCOMPARE(outcome.popup, form.PopupMenu1);
            QCOMPARE(outcome.topLeft, target->viewport()->mapToGlobal(at));
        } else {
            QCOMPARE(outcome.popup, nullptr);
        }
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(harness::keyboardBackTo(form));
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(form.ActiveControl(), target);
        QCOMPARE(target->Selected() ? target->Selected()->Index() : -1, selectedAfter);
    }

    // Copy in the context menu copies the icon of the view it was opened over, also when the
    // other view had the focus and a selection of its own.
    void copyActsOnTheViewUnderThePointer_data()
    {
        // clang-format off
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("item");        // right-clicked; -1: empty space
        QTest::addColumn<int>("selected");    // that view's selection before
        QTest::addColumn<int>("copied");      // icon expected on the clipboard
        QTest::addColumn<int>("size");
        QTest::newRow("large view") << "ListView1" << 1 << -1 << 1 << 32;
        QTest::newRow("small view") << "ListView2" << 2 << -1 << 2 << 16;
        QTest::newRow("small view, empty space, own selection") << "ListView2" << -1 << 0 << 0 << 16;
        QTest::newRow("large view, empty space, own selection") << "ListView1" << -1 << 2 << 2 << 32;
        // clang-format on
    }

    void copyActsOnTheViewUnderThePointer()
    {
        QFETCH(QString, view);
        QFETCH(int, item);
        QFETCH(int, selected);
        QFETCH(int, copied);
        QFETCH(int, size);

        TForm1 form;
        QVERIFY(harness::showLoaded(form, workspace_.file));
        auto* target = form.findChild<TListView*>(view);
        TListView* other = target == form.ListView1 ? form.ListView2 : form.ListView1;
        if (selected >= 0)
            target->selectItem(selected);
        // The other view has the focus and a selection of another icon.
        other->selectItem(copied == 0 ? 1 : 0);
        other->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), other);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        const QPoint at = item >= 0 ? itemCentre(target, item) : emptySpot(target);
        bool copyEnabled = false;
        const Outcome outcome = click(target, Qt::RightButton, at, [&] {
            copyEnabled = form.Copy2->isEnabled();
            harness::key(Qt::Key_C); // the access key of Copy
        });
        QCOMPARE(outcome.popup, form.PopupMenu1);
        QVERIFY(copyEnabled);
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                 harness::expectedBitmap(copied, size));
        QCOMPARE(form.ActiveControl(), target);
    }

    // A right click on the window while another one is active (a desktop may deliver the click
    // before it activates the window): the menu's commands still act on the clicked view.
    void rightClickOnAnInactiveWindow()
    {
        TForm1 form;
        QVERIFY(harness::showActive(form));
        form.LoadIconsFromFile(workspace_.file);
        form.FileListBox1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(form.ActiveControl(), form.FileListBox1);
        QWidget other;
        other.setGeometry(700, 500, 50, 50);
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!form.isActiveWindow());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        const Outcome outcome =
            click(form.ListView2, Qt::RightButton, itemCentre(form.ListView2, 2),
                  [] { harness::key(Qt::Key_C); });
        QCOMPARE(outcome.popup, form.PopupMenu1);
        QCOMPARE(form.ActiveControl(), form.ListView2);
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), harness::expectedBitmap(2, 16));
    }
};

GLYPH_FORM_TEST_MAIN(ContextMenuTest)
#include "ContextMenuTest.moc"
