// The error report under a real window manager (openbox on Xvfb): whatever the length of its text,
// from one letter to a folder's path, the title bar shows the whole title "Glyphbrowser", letter
// for letter as openbox draws it over a window wide enough for it, never cut to "Glyph…wser".
// The reports are the component layer's own (TApplication::ShowException), shown in this process;
// openbox frames them and the letters are read from the screen.

#include "platform/system/Exceptions.h"
#include "platform/vcl/Application.h"
#include "tests/support/x11/TitleBar.h"
#include "tests/support/x11/XServer.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

const QString kTitle = QStringLiteral("Glyphbrowser");

QString idOf(const QWidget& window)
{
    return QString::number(window.winId());
}

// Whether openbox has made the window the active one.
bool activeOnScreen(const XServer& x, const QWidget& window)
{
    const QByteArray active = x.run(QStringLiteral("xprop"), {"-root", "_NET_ACTIVE_WINDOW"});
    const qsizetype at = active.lastIndexOf("0x");
    return at >= 0 && active.mid(at).trimmed().toULongLong(nullptr, 16) == window.winId();
}

// The letters of the window's title once openbox shows it framed and active.
QImage titleLettersOf(const XServer& x, QWidget& window)
{
    std::optional<title_bar::Frame> frame;
    const bool shown = QTest::qWaitFor(
        [&] {
            frame = title_bar::frameOf(x, idOf(window));
            return frame && window.isActiveWindow() && activeOnScreen(x, window);
        },
        10000);
    if (!shown)
        return {};
    QTest::qWait(300); // openbox repaints the frame as active
    frame = title_bar::frameOf(x, idOf(window));
    return frame ? title_bar::activeTitleLetters(x.screenshot(), *frame) : QImage();
}

} // namespace

class ErrorReportTitleTest : public QObject {
    Q_OBJECT

public:
    explicit ErrorReportTitleTest(const XServer& x) : x_(x) {}

private:
    const XServer& x_;
    QImage wholeTitle_;

private slots:
    // The whole title as openbox draws it, over a window far wider than the title needs.
    void initTestCase()
    {
        QWidget wide;
        wide.setWindowTitle(kTitle);
        wide.resize(600, 200);
        wide.show();
        wide.activateWindow();
        wholeTitle_ = titleLettersOf(x_, wide);
        QVERIFY2(!wholeTitle_.isNull(), "no title letters in the wide window's title bar");
        QVERIFY2(wholeTitle_.width() > 40,
                 qPrintable(
                     QStringLiteral("the whole title is %1 pixels wide").arg(wholeTitle_.width())));
    }

    void wholeTitle_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("one letter") << QStringLiteral("x");
        QTest::newRow("write error") << QStringLiteral("ストリームへの書き込みエラー");
        QTest::newRow("short English") << QStringLiteral("Permission denied");
        QTest::newRow("folder") << QStringLiteral(
            "フォルダー /tmp/locked を開けません。\nアクセスが拒否されました");
    }

    void wholeTitle()
    {
        QFETCH(QString, message);
        QImage letters;
        QSize boxSize;
        QTimer probe;
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            box->activateWindow();
            letters = titleLettersOf(x_, *box);
            boxSize = box->size();
            box->accept();
        });
        probe.start(200);
        Application->ShowException(Exception(message));
        QVERIFY2(!letters.isNull(), "the report did not come up framed and active");
        QVERIFY2(
            letters == wholeTitle_,
            qPrintable(QStringLiteral("a report %1 x %2 shows title letters %3 pixels wide, the "
                                      "whole title is %4")
                           .arg(boxSize.width())
                           .arg(boxSize.height())
                           .arg(letters.width())
                           .arg(wholeTitle_.width())));
    }
};

// The test runs in a Qt application of its own on the X server that openbox manages.
int main(int argc, char** argv)
{
    XServer x(true);
    if (!x.running()) {
        std::fprintf(stderr, "Xvfb with openbox did not start\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qt(argc, argv);
    TApplication application(argc, argv);
    application.Title = kTitle;
    ErrorReportTitleTest test(x);
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorReportTitleTest.moc"
