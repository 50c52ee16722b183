// The main window under a real window manager (openbox on Xvfb), as a user handles it: its frame
// is centred on the screen at the first showing, and so is the About box's; then it is maximised,
// restored, resized to 900 x 700, and each splitter is dragged with the pointer to both of its
// limits. After each step the widgets' geometry must keep the layout (lists filling their panes,
// nothing overlapping), and no splitter may change the window's size. The program's real start-up
// runs in this process, so that the test reads the widgets; the window manager and xdotool act on
// it from outside, as a user's hand and desktop would. Frames are measured from the X server.

#include "app/Startup.h"
#include "forms/about/About.h"
#include "forms/main/Main.h"
#include "tests/support/forms/LayoutChecks.h"
#include "tests/support/x11/XServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

const QSize kScreen(1280, 1024);

// The outer frame of a top-level window as the X server and the window manager have it: the
// client's absolute position and size, widened by _NET_FRAME_EXTENTS. Empty until the window
// manager has framed the window.
QRect frameOf(const XServer& x, const QWidget& window)
{
    const QString id = QString::number(window.winId());
    const QString info = QString::fromLatin1(x.run("xwininfo", {"-id", id}));
    const auto field = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)))
                .match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const QString extents = QString::fromLatin1(x.run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    const QRegularExpressionMatch e =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!e.hasMatch() || !info.contains("IsViewable"))
        return {};
    const int left = e.captured(1).toInt(), right = e.captured(2).toInt();
    const int top = e.captured(3).toInt(), bottom = e.captured(4).toInt();
    return QRect(field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                 field("Width") + left + right, field("Height") + top + bottom);
}

QPoint centredOnScreen(const QRect& frame)
{
    return {std::max(0, (kScreen.width() - frame.width()) / 2),
            std::max(0, (kScreen.height() - frame.height()) / 2)};
}

QString text(const QRect& r)
{
    return layout_checks::text(r);
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

public:
    explicit WindowManagerTest(const XServer& x) : x_(x) {}

private:
    const XServer& x_;

    // Runs an X tool without blocking this (the program's) event loop.
    void xtool(const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(x_.environment());
        p.start("xdotool", arguments);
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000))
            std::fprintf(stderr, "xdotool %s did not end\n", qPrintable(arguments.join(' ')));
        QTest::qWait(50);
    }

    // A double click on the main window's title bar: openbox's toggle between maximised and not.
    void doubleClickTitle()
    {
        const QRect frame = frameOf(x_, *Form1);
        const QRect client = Form1->geometry();
        const QPoint at(frame.center().x(), (frame.top() + client.top()) / 2);
        xtool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xtool({"click", "--repeat", "2", "--delay", "80", "1"});
    }

    // Drags the bar with the pointer to a point of the screen and releases it there.
    void dragTo(QWidget* bar, QPoint to)
    {
        const QPoint from = bar->mapToGlobal(bar->rect().center());
        xtool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
        xtool({"mousedown", "1"});
        QTest::qWait(100);
        const QPoint half = (from + to) / 2;
        xtool({"mousemove", "--sync", QString::number(half.x()), QString::number(half.y())});
        xtool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
        QTest::qWait(100);
        xtool({"mouseup", "1"});
        QTest::qWait(300);
    }

    bool layoutHolds()
    {
        return QTest::qWaitFor([] { return layout_checks::check(*Form1).isEmpty(); }, 3000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Form1 && AboutBox);
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QVERIFY(QTest::qWaitFor([&] { return !frameOf(x_, *Form1).isEmpty(); }, 10000));
    }

    // The main window's frame, not its client area, is centred on the screen.
    void mainWindowFrameIsCentred()
    {
        QRect frame;
        const bool centred = QTest::qWaitFor(
            [&] {
                frame = frameOf(x_, *Form1);
                return frame.topLeft() == centredOnScreen(frame);
            },
            5000);
        QVERIFY2(centred, qPrintable(QStringLiteral("frame %1 on a %2 x %3 screen")
                                         .arg(text(frame))
                                         .arg(kScreen.width())
                                         .arg(kScreen.height())));
        QVERIFY(frame.height() > Form1->height()); // a framed window, or this proves nothing
    }

    void aboutBoxFrameIsCentred()
    {
        AboutBox->show(); // the placement of About1Click's modal showing, without its own loop
        QVERIFY(QTest::qWaitForWindowExposed(AboutBox));
        QRect frame;
        const bool centred = QTest::qWaitFor(
            [&] {
                frame = frameOf(x_, *AboutBox);
                return !frame.isEmpty() && frame.topLeft() == centredOnScreen(frame);
            },
            5000);
        AboutBox->close();
        QVERIFY2(centred, qPrintable(QStringLiteral("About box frame %1").arg(text(frame))));
        QVERIFY(frame.height() > AboutBox->height());
        QTest::qWait(200);
    }

    void maximiseRestoreResizeAndSplitters()
    {
        Form1->activateWindow();
        QVERIFY(layoutHolds());
        const QSize normal = Form1->size();

        doubleClickTitle();
        QVERIFY2(QTest::qWaitFor([] { return Form1->isMaximized(); }, 5000),
                 "openbox did not maximise");
        QVERIFY(QTest::qWaitFor([&] { return frameOf(x_, *Form1).size() == kScreen; }, 5000));
        QVERIFY2(layoutHolds(), qPrintable(layout_checks::check(*Form1).join('\n')));

        doubleClickTitle();
        QVERIFY2(
            QTest::qWaitFor([&] { return !Form1->isMaximized() && Form1->size() == normal; }, 5000),
            "openbox did not restore the window");
        QVERIFY2(layoutHolds(), qPrintable(layout_checks::check(*Form1).join('\n')));

        xtool({"windowsize", "--sync", QString::number(Form1->winId()), "900", "700"});
        QVERIFY(QTest::qWaitFor([] { return Form1->size() == QSize(900, 700); }, 5000));
        QVERIFY2(layoutHolds(), qPrintable(layout_checks::check(*Form1).join('\n')));

        // Each splitter to the screen's edge on either side: the side it is dragged towards keeps
        // exactly the splitter's MinSize, and the window keeps its size and place.
        struct Drag {
            TSplitter* bar;
            QPoint to;
            QWidget* keepsMinimum;
        };
        const int right = kScreen.width() - 1, bottom = kScreen.height() - 1;
        const auto at = [](TSplitter* bar, int x, int y) {
            const QPoint c = bar->mapToGlobal(bar->rect().center());
            return QPoint(x < 0 ? c.x() : x, y < 0 ? c.y() : y);
        };
        const QList<std::pair<QString, std::function<Drag()>>> drags = {
            {"Splitter3 right",
             [&] {
                 return Drag{Form1->Splitter3, at(Form1->Splitter3, right, -1), Form1->ListView1};
             }},
            {"Splitter3 left",
             [&] {
                 return Drag{Form1->Splitter3, at(Form1->Splitter3, 0, -1), Form1->Panel1};
             }},
            {"Splitter1 left",
             [&] {
                 return Drag{Form1->Splitter1, at(Form1->Splitter1, 0, -1), Form1->ListView1};
             }},
            {"Splitter1 right",
             [&] {
                 return Drag{Form1->Splitter1, at(Form1->Splitter1, right, -1), Form1->ListView2};
             }},
            {"Splitter2 down",
             [&] {
                 return Drag{Form1->Splitter2, at(Form1->Splitter2, -1, bottom),
                             Form1->FileListBox1};
             }},
            {"Splitter2 up",
             [&] {
                 return Drag{Form1->Splitter2, at(Form1->Splitter2, -1, 0),
                             Form1->DirectoryListBox1};
             }},
        };
        const QRect frame = frameOf(x_, *Form1);
        for (const auto& [name, make] : drags) {
            const Drag d = make();
            dragTo(d.bar, d.to);
            const bool vertical = d.bar == Form1->Splitter2;
            const auto extent = [&] {
                return vertical ? d.keepsMinimum->height() : d.keepsMinimum->width();
            };
            QVERIFY2(QTest::qWaitFor([&] { return extent() == d.bar->MinSize(); }, 3000),
                     qPrintable(QStringLiteral("%1: %2 is %3, not %4")
                                    .arg(name, d.keepsMinimum->objectName())
                                    .arg(extent())
                                    .arg(d.bar->MinSize())));
            QVERIFY2(Form1->size() == QSize(900, 700),
                     qPrintable(QStringLiteral("%1: the window is now %2 x %3")
                                    .arg(name)
                                    .arg(Form1->width())
                                    .arg(Form1->height())));
            QCOMPARE(frameOf(x_, *Form1), frame);
            QVERIFY2(layoutHolds(),
                     qPrintable(name + ": " + layout_checks::check(*Form1).join('\n')));
        }
    }
};

// The program's start-up runs the test once the main window is up, then closes the window.
int main(int argc, char** argv)
{
    XServer x(true, kScreen);
    if (!x.running()) {
        std::fprintf(stderr, "Xvfb with openbox did not start\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir folder; // a small folder for the file browser
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    int result = 1;
    glyph::StartupHooks hooks;
    hooks.whenRunning = [&] {
        WindowManagerTest test(x);
        result = QTest::qExec(&test, argc, argv);
        Form1->close();
    };
    static char program[] = "glyphbrowser";
    static char* programArgv[] = {program, nullptr};
    int programArgc = 1;
    glyph::runGlyphbrowser(programArgc, programArgv, hooks);
    return result;
}

#include "WindowManagerTest.moc"
