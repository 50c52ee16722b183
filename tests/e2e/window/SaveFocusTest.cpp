// The real program under a real window manager (openbox on Xvfb): the user saves the selected icon
// over an existing file again and again, and answers the save dialog's overwrite question with
// "はい" by Alt+Y or by a click on the button. Every time, once the question and the dialog have
// closed, the main window is the active one and its focused control has the keyboard: Ctrl+C copies
// the selected icon at once. Openbox at times left no window active after the question (about one
// try in two with Alt+Y, one in six with a click), so the flow is repeated.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/ScreenPattern.h"
#include "tests/support/x11/StartedProgram.h"
#include "tests/support/x11/XServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using screen_pattern::asImage;
using screen_pattern::find;
using screen_pattern::pattern;
using screen_pattern::writePatternProgram;

// The window openbox has made active (_NET_ACTIVE_WINDOW), 0 for none.
quint64 activeWindow(const XServer& x)
{
    const QByteArray line = x.run(QStringLiteral("xprop"), {"-root", "_NET_ACTIVE_WINDOW"});
    const qsizetype at = line.lastIndexOf("0x");
    return at < 0 ? 0 : line.mid(at).trimmed().toULongLong(nullptr, 16);
}

// Whether the window exists and is mapped.
bool viewable(const XServer& x, quint64 id)
{
    return x.run(QStringLiteral("xwininfo"), {"-id", QString::number(id)}).contains("IsViewable");
}

QString titleOf(const XServer& x, quint64 id)
{
    return QString::fromUtf8(
               x.run(QStringLiteral("xdotool"), {"getwindowname", QString::number(id)}))
        .trimmed();
}

// A window's client area on the screen.
QRect clientArea(const XServer& x, quint64 id)
{
    return xwininfoGeometry(x.run(QStringLiteral("xwininfo"), {"-id", QString::number(id)}));
}

// The middle of the "はい" button of a question: its icon is Qt's green "yes" disc, the only green
// in the window (the "いいえ" disc is red). (-1, -1) when there is none.
QPoint yesButton(const QImage& screen, const QRect& window)
{
    qint64 sumX = 0, sumY = 0, count = 0;
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (int x = window.left(); x <= window.right(); ++x) {
            const QRgb c = screen.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (g - qMax(r, b) >= 12 && g - qMin(r, b) >= 25) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    return count < 20 ? QPoint(-1, -1) : QPoint(int(sumX / count), int(sumY / count));
}

// Puts text on the clipboard from outside (xclip keeps it until another program takes it).
bool setClipboardText(const XServer& x, const QString& file)
{
    int status = -1;
    x.run(QStringLiteral("xclip"), {"-selection", "clipboard", "-i", file}, &status);
    return status == 0;
}

// The clipboard's image, if it holds one.
QImage clipboardImage(const XServer& x)
{
    int status = -1;
    const QByteArray png = x.run(QStringLiteral("xclip"),
                                 {"-selection", "clipboard", "-t", "image/png", "-o"}, &status);
    return status == 0 ? QImage::fromData(png, "PNG") : QImage();
}

} // namespace

class SaveFocusTest : public QObject {
    Q_OBJECT

private slots:
    void focusComesBackAfterTheOverwriteQuestion()
    {
        XServer x(true);
        QVERIFY2(x.running(), "Xvfb with openbox did not start");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = writePatternProgram(dir.path());
        const QString target = dir.filePath("1.ico"); // the proposed name, already there
        const QString clipText = dir.filePath("clip.txt");
        QFile text(clipText);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not an icon") > 0);
        text.close();

        StartedProgram program(GLYPHBROWSER, {file}, x.environment(), dir.path());
        QVERIFY(program.waitForStarted());
        quint64 main = 0;
        QVERIFY2(waitUntil([&] {
                     main = activeWindow(x);
                     return main != 0 && titleOf(x, main) == QLatin1String("Glyphbrowser");
                 }),
                 "the main window did not come up active");

        // A click on the large icon selects it and gives its view the focus.
        const QImage icon = asImage(pattern(32));
        QPoint at(-1, -1);
        QVERIFY2(waitUntil([&] { return (at = find(x.screenshot(), icon)).x() >= 0; }),
                 "the 32 x 32 icon is not on the screen");
        x.run("xdotool", {"mousemove", QString::number(at.x() + 16), QString::number(at.y() + 16),
                          "click", "1"});

        struct Answer {
            const char* how;
            int times;
        };
        int round = 0;
        for (const Answer answer : {Answer{"Alt+Y", 10}, Answer{"click", 6}}) {
            for (int time = 1; time <= answer.times; ++time) {
                ++round;
                const QString where =
                    QStringLiteral("round %1 (%2 %3)").arg(round).arg(answer.how).arg(time);
                QFile old(target);
                QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old bytes") == 9);
                old.close();
                QVERIFY(setClipboardText(x, clipText));

                // File > Save as Icon, then Save: the proposed name is taken, so the question
                // comes.
                x.run("xdotool", {"key", "--clearmodifiers", "alt+f"});
                QTest::qWait(300);
                x.run("xdotool", {"key", "i"});
                quint64 dialog = 0;
                QVERIFY2(waitUntil([&] {
                             dialog = activeWindow(x);
                             return dialog != 0 && dialog != main && viewable(x, dialog);
                         }),
                         qPrintable(where + ": the save dialog did not come up active"));
                QTest::qWait(300);
                x.run("xdotool", {"key", "Return"});
                quint64 question = 0;
                QVERIFY2(waitUntil([&] {
                             question = activeWindow(x);
                             return question != 0 && question != dialog && question != main
                                    && viewable(x, question);
                         }),
                         qPrintable(where + ": the overwrite question did not come up active"));
                QTest::qWait(300);

                if (qstrcmp(answer.how, "click") == 0) {
                    const QPoint yes = yesButton(x.screenshot(), clientArea(x, question));
                    QVERIFY2(yes.x() >= 0, qPrintable(where + ": no はい button in the question"));
                    x.run("xdotool", {"mousemove", QString::number(yes.x()),
                                      QString::number(yes.y()), "click", "1"});
                } else {
                    x.run("xdotool", {"key", "--clearmodifiers", "alt+y"});
                }

                QVERIFY2(
                    waitUntil([&] {
                        return !viewable(x, question) && !viewable(x, dialog)
                               && QFileInfo(target).size() == 766;
                    }),
                    qPrintable(
                        where + ": the question and the dialog did not close over a written file"));
                quint64 active = 0;
                QVERIFY2(waitUntil([&] { return (active = activeWindow(x)) == main; }, 3000),
                         qPrintable(QStringLiteral(
                                        "%1: the active window is 0x%2 (%3), not the main window")
                                        .arg(where)
                                        .arg(active, 0, 16)
                                        .arg(viewable(x, active) ? titleOf(x, active)
                                                                 : QStringLiteral("none shown"))));
                // The keys reach the focused control: the view, whose selected icon Ctrl+C copies.
                x.run("xdotool", {"key", "--clearmodifiers", "ctrl+c"});
                QVERIFY2(waitUntil([&] { return clipboardImage(x).size() == QSize(32, 32); }, 5000),
                         qPrintable(where + ": Ctrl+C did not copy the selected icon"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(SaveFocusTest)
#include "SaveFocusTest.moc"
