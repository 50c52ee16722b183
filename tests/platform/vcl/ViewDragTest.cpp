// A catalogue view's drag: the left button pressed on an item and moved past the drag distance
// raises OnStartDrag once and leaves the items, their order and the selection as they were, also
// when the pointer goes on moving over empty space before the release; a short move raises
// nothing; the right button moved as far raises nothing, and its release is the context menu's
// (OnMouseUp with mbRight). The view takes no drops.

#include "platform/vcl/TImageList.h"
#include "platform/vcl/TListView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class ViewDragTest : public QObject {
    Q_OBJECT
private slots:
    void drag_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("distance"); // in multiples of the drag distance
        QTest::addColumn<int>("drags");
        QTest::newRow("left, far") << Qt::LeftButton << 3 << 1;
        QTest::newRow("left, short") << Qt::LeftButton << 0 << 0;
        QTest::newRow("right, far") << Qt::RightButton << 3 << 0;
    }

    void drag()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, distance);
        QFETCH(int, drags);
        TImageList images(nullptr, 32, 32);
        TListView view;
        view.setLargeImages(&images);
        for (int k = 0; k < 3; ++k)
            view.Items()->Add().setCaption(QString::number(k + 1));
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex second = view.Items()->index(1);
        QVERIFY(QTest::qWaitFor(
            [&] { return view.indexAt(view.visualRect(second).center()) == second; }));
        view.selectItem(1);
        QVERIFY(!view.acceptDrops());

        QSignalSpy started(&view, &TListView::OnStartDrag);
        QSignalSpy released(&view, &TListView::OnMouseUp);
        const QPoint from = view.visualRect(second).center();
        const QPoint step(QApplication::startDragDistance() / 2 + 1, 0);
        QTest::mousePress(view.viewport(), button, Qt::NoModifier, from);
        for (int i = 1; i <= 2 * distance + 1; ++i)
            QTest::mouseMove(view.viewport(), from + step * (distance > 0 ? i : 0)
                                                  + QPoint(0, distance > 0 ? 0 : 1));
        QTest::mouseRelease(view.viewport(), button, Qt::NoModifier,
                            from + step * (2 * distance + 1));
        QCOMPARE(started.count(), drags);
        if (drags > 0)
            QCOMPARE(started.first().first().value<QObject*>(), &view);
        if (button == Qt::RightButton) {
            QCOMPARE(released.count(), 1);
            QCOMPARE(released.first().at(1).value<TMouseButton>(), mbRight);
        }
        QCOMPARE(view.Items()->Count(), 3);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(view.Items()->Item(k).Caption(), QString::number(k + 1));
        QVERIFY(view.Selected());
        QCOMPARE(view.Selected()->Index(), 1);
    }
};

QTEST_MAIN(ViewDragTest)
#include "ViewDragTest.moc"
