// The borders of the main window's controls under a real window manager (openbox on Xvfb), with
// Qt scaling the window by 1, 1.25, 1.5, 1.75 and 2 (QT_SCALE_FACTOR): on every side of the drive
// list, the directory list, the file list, the filter box and both catalogue views, a line darker
// than the window's background stands on the outermost device pixels that the control's geometry
// gives it (a side its parents do not show is left out: the filter box's bounds reach one pixel
// past the left pane). At fractional scales Qt once dropped some of them (the file list's right
// border, the large view's left one, the small view's right one, the directory list's bottom one
// at 1.5).
//
// Each scale runs in a child process of this test (the scale is fixed when Qt starts), which runs
// the program's real start-up, reads the controls' geometry from the widgets and their pixels from
// the X server's screen, and prints what it found.

#include "app/Startup.h"
#include "forms/main/Main.h"
#include "tests/support/x11/TitleBar.h"
#include "tests/support/x11/XServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char kChildFlag[] = "--frame-lines-child";

// The device pixels of a control: each edge of its rectangle in the window, scaled and rounded,
// from the window's client origin on the screen.
QRect devicePixels(const QWidget& control, qreal scale, QPoint clientOrigin)
{
    const QRect r(control.mapTo(control.window(), QPoint(0, 0)), control.size());
    const int left = qRound(r.x() * scale), top = qRound(r.y() * scale);
    const int right = qRound((r.x() + r.width()) * scale),
              bottom = qRound((r.y() + r.height()) * scale);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(clientOrigin);
}

int luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The share of one side's length, without its corners, where a pixel darker than the window's
// background stands within the side's outermost `depth` device pixels.
double drawnShare(const QImage& screen, const QRect& pixels, char side, int depth, int background)
{
    const bool vertical = side == 'L' || side == 'R';
    const int corner = 2 * depth + 1;
    const int from = (vertical ? pixels.top() : pixels.left()) + corner;
    const int to = (vertical ? pixels.bottom() : pixels.right()) - corner;
    int drawn = 0;
    for (int along = from; along <= to; ++along) {
        bool line = false;
        for (int in = 0; in < depth && !line; ++in) {
            const QPoint at = side == 'L'   ? QPoint(pixels.left() + in, along)
                              : side == 'R' ? QPoint(pixels.right() - in, along)
                              : side == 'T' ? QPoint(along, pixels.top() + in)
                                            : QPoint(along, pixels.bottom() - in);
            line = screen.valid(at) && luminance(screen.pixel(at)) < background - 24;
        }
        drawn += line ? 1 : 0;
    }
    return to >= from ? double(drawn) / (to - from + 1) : 0.0;
}

// What the control's parents leave visible of it, in the window's coordinates.
QRect visibleInWindow(const QWidget& control)
{
    QRect visible(control.mapTo(control.window(), QPoint(0, 0)), control.size());
    for (const QWidget* w = control.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        visible &= QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return visible;
}

// In the child: once the main window is up, framed and painted, prints one line per side of each
// control: "side<TAB>control<TAB>L|R|T|B<TAB>share", or "cut<TAB>control<TAB>side" for a side that
// lies outside what the control's parents show of it (the layout places the filter box one pixel
// past the left pane's right edge), or "error<TAB>why".
void printBorders(const XServer& x)
{
    // Framed, and where it stays: the frame's first showing is corrected once (centring).
    const QString id = QString::number(Form1->winId());
    std::optional<title_bar::Frame> frame, before;
    const bool settled = QTest::qWaitFor(
        [&] {
            before = frame;
            QTest::qWait(500);
            frame = title_bar::frameOf(x, id);
            return frame && before && frame->client == before->client;
        },
        20000);
    if (!settled) {
        std::printf("error\tthe main window was not framed, or kept moving\n");
        return;
    }
    Form1->activateWindow();
    QTest::qWait(1000); // the window's last paint
    const QImage screen = x.screenshot();
    if (title_bar::frameOf(x, id)->client != frame->client) {
        std::printf("error\tthe main window moved while the screen was taken\n");
        return;
    }
    const qreal scale = Form1->devicePixelRatioF();
    const int background = luminance(Form1->palette().color(QPalette::Window).rgb());
    const int depth = int(std::ceil(scale)) + 1;
    const QWidget* controls[] = {Form1->DriveComboBox1, Form1->DirectoryListBox1,
                                 Form1->FileListBox1,   Form1->FilterComboBox1,
                                 Form1->ListView1,      Form1->ListView2};
    std::printf("scale\t%g\n", scale);
    for (const QWidget* control : controls) {
        const QRect whole(control->mapTo(Form1, QPoint(0, 0)), control->size());
        const QRect visible = visibleInWindow(*control);
        const QRect pixels = devicePixels(*control, scale, frame->client.topLeft());
        for (char side : {'L', 'R', 'T', 'B'}) {
            const bool cut = (side == 'L' && visible.left() > whole.left())
                             || (side == 'R' && visible.right() < whole.right())
                             || (side == 'T' && visible.top() > whole.top())
                             || (side == 'B' && visible.bottom() < whole.bottom());
            if (cut)
                std::printf("cut\t%s\t%c\n", qPrintable(control->objectName()), side);
            else
                std::printf("side\t%s\t%c\t%.3f\n", qPrintable(control->objectName()), side,
                            drawnShare(screen, pixels, side, depth, background));
        }
    }
    std::fflush(stdout);
}

int runChild(int argc, char** argv)
{
    // The X server is the parent's (DISPLAY); this object only runs the X tools against it.
    const XServer x(XServer::Existing{QString::fromLocal8Bit(qgetenv("DISPLAY"))});
    glyph::StartupHooks hooks;
    hooks.whenRunning = [&] {
        printBorders(x);
        Form1->close();
    };
    static char program[] = "glyphbrowser";
    static char* programArgv[] = {program, nullptr};
    int programArgc = 1;
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return glyph::runGlyphbrowser(programArgc, programArgv, hooks);
}

} // namespace

class FrameLinesTest : public QObject {
    Q_OBJECT

    XServer x_{true, QSize(2048, 1536)}; // the window at 2 fits
    QTemporaryDir folder_;               // a small folder for the file browser

private slots:
    void initTestCase()
    {
        QVERIFY2(x_.running(), "Xvfb with openbox did not start");
        QVERIFY(folder_.isValid());
    }

    void everyBorderDrawn_data()
    {
        QTest::addColumn<QString>("scale");
        for (const char* scale : {"1", "1.25", "1.5", "1.75", "2"})
            QTest::newRow(scale) << QString::fromLatin1(scale);
    }

    void everyBorderDrawn()
    {
        QFETCH(QString, scale);
        QProcessEnvironment env = x_.environment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(folder_.path());
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        QVERIFY2(child.waitForFinished(120000), "the child did not finish");
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 errors.right(3000).constData());

        QStringList missing;
        int sides = 0;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.value(0) == "error")
                QFAIL(fields.value(1).constData());
            if (fields.value(0) == "scale")
                QCOMPARE(fields.value(1).toDouble(), scale.toDouble());
            if (fields.value(0) == "cut") {
                qInfo("%s %s: outside what its parents show, not checked",
                      fields.value(1).constData(), fields.value(2).constData());
                ++sides;
            }
            if (fields.value(0) != "side" || fields.size() != 4)
                continue;
            ++sides;
            if (fields[3].toDouble() < 0.9)
                missing << QString::fromLatin1(fields[1] + ' ' + fields[2] + ' ' + fields[3]);
        }
        QCOMPARE(sides, 6 * 4);
        QVERIFY2(
            missing.isEmpty(),
            qPrintable(QStringLiteral("borders not drawn at %1 (control, side, share drawn): %2")
                           .arg(scale, missing.join(QStringLiteral("; ")))));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    FrameLinesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FrameLinesTest.moc"
