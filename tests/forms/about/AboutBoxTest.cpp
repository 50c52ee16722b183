// The About box: its controls as laid out, the OK binding, the keys that close it and the one that
// does not, where it appears, its picture, and the focus it gives back.

#include "forms/about/About.h"
#include "resources/MainIcon.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

namespace {

// Waits until the window is the application's active window. (QWindow::isActive, which
// qWaitForWindowActive asks, is already true for a dialog while its main window is active.)
bool waitUntilActive(QWidget& window)
{
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// Runs the box modally; `during` acts once the box is up and active. Whatever `during` leaves open
// is closed afterwards, so that a fault cannot hang the test. Returns whether the box was still
// open after `during`.
bool openAfter(TAboutBox& about, const std::function<void()>& during)
{
    bool open = false;
    QTimer::singleShot(0, &about, [&] {
        if (waitUntilActive(about))
            during();
        else
            QTest::qFail("the About box did not become active", __FILE__, __LINE__);
        open = about.isVisible();
        if (open)
            about.hide();
    });
    about.exec();
    return open;
}

QPoint centredFramePosition(const QWidget& window)
{
    const QRect screen = window.screen()->geometry();
    const QSize frame = window.frameGeometry().size();
    return screen.topLeft()
           + QPoint(std::max(0, (screen.width() - frame.width()) / 2),
                    std::max(0, (screen.height() - frame.height()) / 2));
}

// A main window with two line edits; the second one has the focus.
struct MainWindow {
    QMainWindow window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;

    MainWindow()
    {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        first = new QLineEdit(central);
        second = new QLineEdit(central);
        layout->addWidget(first);
        layout->addWidget(second);
        window.setCentralWidget(central);
        window.setGeometry(10, 30, 300, 200);
        window.show();
        window.activateWindow(); // with no window manager nothing else activates it
    }
};

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void dialog()
    {
        TAboutBox about;
        QCOMPARE(about.windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(about.size(), QSize(274, 150));
        QCOMPARE(about.minimumSize(), QSize(274, 150));
        QCOMPARE(about.maximumSize(), QSize(274, 150));
        const Qt::WindowFlags flags = about.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint));
        QVERIFY(!(flags
                  & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                     | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(about.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Window));
        QVERIFY(about.Button1->isDefault());
        QCOMPARE(about.Button1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(about.Button1->font().pixelSize(), 12);
        QCOMPARE(about.Panel1->frameShape(), QFrame::HLine);
        QCOMPARE(about.Panel1->frameShadow(), QFrame::Sunken);
    }

    // Controls with fixed bounds, and labels that size themselves to their text at their place.
    void control_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds"); // an empty size: the control's size hint
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        const QString times = QStringLiteral("Times New Roman");
        QTest::newRow("Label1") << "Label1" << QRect(65, 8, 0, 0) << "Glyphbrowser" << times << 32;
        QTest::newRow("Label2") << "Label2" << QRect(105, 48, 0, 0) << "Version 2.00" << times << 12;
        QTest::newRow("Label3") << "Label3" << QRect(54, 80, 0, 0)
                                << "Copyright (C) 2026 Glyphbrowser team" << times << 12;
        QTest::newRow("Label4") << "Label4" << QRect(86, 92, 0, 0) << "All rights reserved." << times << 12;
        QTest::newRow("Button1") << "Button1" << QRect(99, 120, 75, 21) << "OK"
                                 << QStringLiteral("ＭＳ Ｐゴシック") << 12;
        QTest::newRow("Panel1") << "Panel1" << QRect(13, 68, 247, 2) << QString() << QString() << 0;
        QTest::newRow("Image1") << "Image1" << QRect(16, 12, 32, 32) << QString() << QString() << 0;
        // clang-format on
    }
    void control()
    {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        TAboutBox about;
        const QHash<QString, QWidget*> members{{"Label1", about.Label1},   {"Label2", about.Label2},
                                               {"Label3", about.Label3},   {"Label4", about.Label4},
                                               {"Button1", about.Button1}, {"Panel1", about.Panel1},
                                               {"Image1", about.Image1}};
        QWidget* control = members.value(name);
        QVERIFY(control);
        QCOMPARE(control->objectName(), name);
        QCOMPARE(control->parentWidget(), &about);
        QCOMPARE(control->pos(), bounds.topLeft());
        QCOMPARE(control->size(), bounds.isEmpty() ? control->sizeHint() : bounds.size());
        QCOMPARE(control->property("text").toString(), text);
        if (!family.isEmpty()) {
            const QFont font = control->font();
            QCOMPARE(font.family(), family);
            QCOMPARE(font.pixelSize(), pixels);
            QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
        }
    }

    // OK is the first control the Tab key reaches, the panel comes after it.
    void tabOrder()
    {
        TAboutBox about;
        QWidgetList order;
        for (QWidget* w = about.nextInFocusChain(); w != &about; w = w->nextInFocusChain())
            if (w == about.Button1 || w == about.Panel1 || (w->focusPolicy() & Qt::TabFocus))
                order.append(w);
        QCOMPARE(order, (QWidgetList{about.Button1, about.Panel1}));
    }

    void pictureIsTheProgramIcon()
    {
        TAboutBox about;
        const QImage shown =
            about.Image1->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage icon = glyph::mainIconImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(shown, icon);
        QCOMPARE(about.Image1->size(), icon.size());
    }

    // About.ui binds OK's clicked() to Button1Click, which closes the box without destroying it.
    void okClickCallsButton1Click()
    {
        TAboutBox about;
        QVERIFY(about.metaObject()->indexOfSlot("Button1Click()") >= 0);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(about.Button1, Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }

    void escapeKeepsItOpen()
    {
        TAboutBox about;
        QVERIFY(openAfter(about, [&] {
            QCOMPARE(QApplication::focusWidget(), about.Button1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::keyClick(&about, Qt::Key_Escape);
        }));
    }

    void closing_data()
    {
        QTest::addColumn<int>("key"); // 0: OK clicked with the mouse; -1: the close box
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("OK clicked") << 0;
        QTest::newRow("close box") << -1;
    }
    void closing()
    {
        QFETCH(int, key);
        TAboutBox about;
        QPointer<TAboutBox> alive(&about);
        QVERIFY(!openAfter(about, [&] {
            QCOMPARE(QApplication::focusWidget(), about.Button1);
            if (key > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            else if (key == 0)
                QTest::mouseClick(about.Button1, Qt::LeftButton);
            else
                about.windowHandle()->close(); // what the window manager's close box and Alt+F4 do
        }));
        QVERIFY(alive);
        QCOMPARE(about.result(), int(QDialog::Rejected));
    }

    // Enter closes the box wherever the focus is in it: QDialog presses the default button.
    void enterOnTheBoxPressesOk()
    {
        TAboutBox about;
        QVERIFY(!openAfter(about, [&] { QTest::keyClick(&about, Qt::Key_Return); }));
    }

    // Centred on the screen at the first showing (not over its main window), then where it was
    // when it was hidden: after a move() and after the platform window itself moved, as when the
    // user drags it. Each showing starts from the main window, as the menu command does.
    void placement()
    {
        MainWindow main;
        QVERIFY(waitUntilActive(main.window));
        TAboutBox about(&main.window);
        QPoint first, second, third;
        openAfter(about, [&] {
            first = about.frameGeometry().topLeft();
            about.move(40, 50);
        });
        QCOMPARE(first, centredFramePosition(about));
        QVERIFY(first != QPoint(40, 50));

        QVERIFY(waitUntilActive(main.window));
        openAfter(about, [&] {
            second = about.pos();
            about.windowHandle()->setFramePosition(QPoint(70, 90));
            QCoreApplication::processEvents();
        });
        QCOMPARE(second, QPoint(40, 50));

        QVERIFY(waitUntilActive(main.window));
        openAfter(about, [&] { third = about.pos(); });
        QCOMPARE(third, QPoint(70, 90));
    }

    // Closing the box gives the focus back to the control of the main window that had it.
    void focusReturnsToTheMainWindow()
    {
        MainWindow main;
        QVERIFY(waitUntilActive(main.window));
        main.second->setFocus();
        QCOMPARE(QApplication::focusWidget(), main.second);
        TAboutBox about(&main.window);
        QVERIFY(!openAfter(about, [&] {
            QCOMPARE(QApplication::focusWidget(), about.Button1);
            QTest::keyClick(about.Button1, Qt::Key_Return);
        }));
        QVERIFY(waitUntilActive(main.window));
        QCOMPARE(QApplication::focusWidget(), main.second);
    }

    // Placing the box keeps the controls of its main window drawn inside that window: none gets
    // a native window of its own (a child window on X11, a subsurface on Wayland).
    void mainWindowControlsStayInItsWindow()
    {
        MainWindow main;
        QVERIFY(waitUntilActive(main.window));
        TAboutBox about(&main.window);
        openAfter(about, [] {});
        for (const QWidget* control : main.window.findChildren<QWidget*>()) {
            if (control->window() == &main.window)
                QVERIFY2(!control->internalWinId(), control->metaObject()->className());
        }
    }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
