// The folder gallery in the real program under a window manager (openbox on Xvfb), as a user
// meets it: opened from the File menu with the keyboard on a game's folder that holds an
// unreadable folder, a FIFO named like a program, a symbolic-link loop and a crafted file; its
// counts once done; an icon found on the screen, whole and upright, and double-clicked, which
// shows its file in the main window with the icon selected; then a slow folder stopped with
// Escape and the window closed with a second Escape.
//
// Run as root, the test runs itself again as nobody (setpriv), since root reads every folder:
// the unreadable folder must be unreadable to the program. The picture of the gallery it takes is
// copied to the build folder afterwards (docs/folder-gallery.png is taken from it).

#include "app/Startup.h"
#include "forms/gallery/Gallery.h"
#include "forms/main/Main.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TStatusBar.h"
#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/ScreenPattern.h"
#include "tests/support/x11/XServer.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QSize kScreen(1024, 768);

fixture::Pixels pixelsOf(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    fixture::Pixels pixels = fixture::Pixels::filled(argb.width(), argb.height(), 0);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            pixels.set(x, y, argb.pixel(x, y));
    return pixels;
}

// A drawn icon of one of a few shapes in `colour`, at `size` pixels, with soft edges.
fixture::Image drawnIcon(int size, int shape, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, colour.lighter(150));
    gradient.setColorAt(1, colour.darker(140));
    painter.setBrush(gradient);
    painter.setPen(QPen(colour.darker(200), std::max(1.0, size / 24.0)));
    switch (shape % 4) {
    case 0:
        painter.drawEllipse(box);
        break;
    case 1:
        painter.drawRoundedRect(box, size / 6.0, size / 6.0);
        break;
    case 2: {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 ? 0.22 : 0.46) * size, a = M_PI / 5 * i - M_PI / 2;
            const QPointF p(size / 2.0 + r * std::cos(a), size / 2.0 + r * std::sin(a));
            i == 0 ? star.moveTo(p) : star.lineTo(p);
        }
        star.closeSubpath();
        painter.drawPath(star);
        break;
    }
    default:
        painter.drawPolygon(
            QPolygonF({QPointF(size / 2.0, box.top()), box.bottomRight(), box.bottomLeft()}));
    }
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size * 0.38, size * 0.38, size * 0.24, size * 0.24));
    painter.end();
    fixture::Image icon;
    icon.pixels = pixelsOf(image);
    return icon;
}

fixture::Group drawnGroup(uint16_t id, int shape, QColor colour)
{
    return {
        id,
        {drawnIcon(16, shape, colour), drawnIcon(32, shape, colour), drawnIcon(48, shape, colour)}};
}

void put(const QString& root, const QString& relative, const std::vector<uint8_t>& bytes)
{
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    fixture::writeFile(QFile::encodeName(path).toStdString(), bytes);
}

// The game folder. Icon 3 of app.exe is the screen pattern at 48 px, so that it can be found on
// the screen. False when a FIFO, a link or the folder's mode cannot be made.
bool writeGame(const QString& root)
{
    const QColor colours[] = {QColor(0x2e, 0x7d, 0xd2), QColor(0xe5, 0x39, 0x35),
                              QColor(0x43, 0xa0, 0x47), QColor(0xfb, 0x8c, 0x00),
                              QColor(0x8e, 0x24, 0xaa), QColor(0x00, 0x89, 0x7b)};
    fixture::Image patterned;
    patterned.pixels = screen_pattern::pattern(48);
    put(root, "app.exe",
        fixture::buildPe({drawnGroup(1, 0, colours[0]),
                          drawnGroup(2, 1, colours[1]),
                          {uint16_t(3), {patterned}},
                          drawnGroup(4, 2, colours[2])})
            .bytes);
    put(root, "bin/lib.dll",
        fixture::buildPe({drawnGroup(1, 3, colours[3]), drawnGroup(2, 0, colours[4]),
                          drawnGroup(3, 1, colours[5])})
            .bytes);
    put(root, "tools/edit.exe",
        fixture::buildPe({drawnGroup(1, 2, colours[1]), drawnGroup(2, 3, colours[0])}).bytes);
    put(root, "unpacked/crafted.exe", fixture::attack::groupsSharingPng(5000, 512).bytes);
    put(root, "locked/secret.exe", fixture::buildPe({drawnGroup(1, 0, colours[2])}).bytes);
    put(root, "readme.txt", {'h', 'i', '\n'});
    const QByteArray r8 = QFile::encodeName(root);
    return ::chmod((r8 + "/locked").constData(), 0) == 0
           && ::mkfifo((r8 + "/x.exe").constData(), 0644) == 0
           && ::symlink("loop.exe", (r8 + "/loop.exe").constData()) == 0
           && ::symlink("..", (r8 + "/tools/up").constData()) == 0;
}

bool scanEnded(TIconGallery* gallery, const QString& how)
{
    return QTest::qWaitFor([&] { return gallery && gallery->CountsLabel1->text().endsWith(how); },
                           60000);
}

} // namespace

class GalleryE2ETest : public QObject {
    Q_OBJECT

public:
    GalleryE2ETest(const XServer& x, bool written, QString game, QString slow, QString picture)
        : x_(x), written_(written), game_(std::move(game)), slow_(std::move(slow)),
          picture_(std::move(picture))
    {
    }

private:
    const XServer& x_;
    bool written_;
    QString game_, slow_, picture_;
    QPoint patternAt_{-1, -1};

    // Runs xdotool without blocking the program's event loop (this process is the program).
    void xdotool(const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(x_.environment());
        p.start("xdotool", arguments);
        QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000));
        QTest::qWait(50);
    }

    QImage screenshot()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("screen.png");
        QProcess p;
        p.setProcessEnvironment(x_.environment());
        p.start("import", {"-window", "root", file});
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000))
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Form1);
        QVERIFY(written_);
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QVERIFY(::access(QFile::encodeName(game_ + "/locked").constData(), R_OK)
                != 0); // truly unreadable
        Form1->DirectoryListBox1->setDirectory(QFile::encodeName(game_));
    }

    void openedFromTheFileMenu()
    {
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        xdotool({"key", "--clearmodifiers", "alt+f"});
        QVERIFY(QTest::qWaitFor([] { return Form1->File1->isVisible(); }, 10000));
        xdotool({"key", "--clearmodifiers", "g"});
        QVERIFY(QTest::qWaitFor([] { return Form1->gallery() && Form1->gallery()->isVisible(); },
                                10000));
        TIconGallery* gallery = Form1->gallery();
        QVERIFY(QTest::qWaitForWindowExposed(gallery));
        QVERIFY2(scanEnded(gallery, QStringLiteral("（完了）")),
                 qPrintable(gallery->CountsLabel1->text()));
        // Read: app.exe, bin/lib.dll, tools/edit.exe, unpacked/crafted.exe. Skipped: the locked
        // folder, the FIFO x.exe and the link loop.exe that names itself. Not followed: tools/up.
        QCOMPARE(gallery->CountsLabel1->text(),
                 QStringLiteral("読んだファイル 4 個　アイコン 5009 個　スキップ 3 個（完了）"));
        QStringList files;
        for (size_t s = 0; s < gallery->model()->sectionCount(); ++s)
            files << gallery->model()->section(s).text;
        QCOMPARE(files,
                 QStringList({"app.exe", "bin/lib.dll", "tools/edit.exe", "unpacked/crafted.exe"}));
    }

    // Icon 3 of app.exe stands on the screen whole and upright, drawn from its 48 px image.
    void iconOnTheScreen()
    {
        TIconGallery* gallery = Form1->gallery();
        QVERIFY(gallery);
        gallery->raise();
        gallery->activateWindow();
        QImage screen;
        const QImage pattern = screen_pattern::asImage(screen_pattern::pattern(48));
        const bool found = QTest::qWaitFor(
            [&] {
                screen = screenshot();
                patternAt_ = screen_pattern::find(screen, pattern);
                return patternAt_.x() >= 0;
            },
            20000);
        QVERIFY2(found, "icon 3 of app.exe is not on the screen");
        const QRect frame = gallery->frameGeometry();
        QVERIFY(frame.contains(QRect(patternAt_, QSize(48, 48))));
        if (!picture_.isEmpty())
            QVERIFY(screen.copy(frame & screen.rect()).save(picture_));
    }

    void doubleClickShowsTheIconInTheMainWindow()
    {
        QVERIFY(patternAt_.x() >= 0);
        const QPoint centre = patternAt_ + QPoint(24, 24);
        xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())});
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        const QByteArray path = QFile::encodeName(game_ + "/app.exe");
        QVERIFY2(QTest::qWaitFor([&] { return Form1->FileListBox1->FileName() == path; }, 10000),
                 Form1->FileListBox1->FileName().constData());
        QCOMPARE(Form1->DirectoryListBox1->Directory(), QFile::encodeName(game_));
        QCOMPARE(Form1->StatusBar1->SimpleText(), QStringLiteral("\u30004個のアイコン app.exe"));
        QVERIFY(Form1->ListView1->Selected());
        QCOMPARE(Form1->ListView1->Selected()->Index(), 2);
        QVERIFY(QTest::qWaitFor([] { return Form1->isActiveWindow(); }, 10000));
        QCOMPARE(Form1->ActiveControl(), Form1->ListView1);
    }

    // A folder of crafted files, each costing a whole budget: Escape stops the scan and leaves
    // the window; a second Escape closes it.
    void escapeStopsThenCloses()
    {
        Form1->DirectoryListBox1->setDirectory(QFile::encodeName(slow_));
        Form1->FolderIcons1->trigger();
        QPointer<TIconGallery> gallery = Form1->gallery();
        QVERIFY(gallery && gallery->scanning());
        QVERIFY(QTest::qWaitFor([&] { return gallery->isActiveWindow(); }, 10000));
        xdotool({"key", "Escape"});
        QVERIFY2(scanEnded(gallery, QStringLiteral("（中止）")),
                 qPrintable(gallery->CountsLabel1->text()));
        QVERIFY(gallery->isVisible());
        QVERIFY2(gallery->counts().read < 16, qPrintable(gallery->CountsLabel1->text()));
        xdotool({"key", "Escape"});
        QVERIFY(QTest::qWaitFor([&] { return gallery.isNull(); }, 10000));
    }
};

namespace {

// As root: runs this test again as nobody, in folders nobody may write, and copies the picture it
// took into the build folder. Its exit status, or 1 when it cannot be started.
int runAsNobody(int argc, char** argv)
{
    const passwd* nobody = ::getpwnam("nobody");
    char home[] = "/tmp/e2e-gallery-home.XXXXXX", runtime[] = "/tmp/e2e-gallery-run.XXXXXX";
    if (!nobody || !::mkdtemp(home) || !::mkdtemp(runtime)) {
        std::fprintf(stderr, "cannot prepare a user to run as\n");
        return 1;
    }
    for (const char* folder : {home, runtime})
        if (::chown(folder, nobody->pw_uid, nobody->pw_gid) != 0)
            return 1;
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    const std::string picture = std::string(home) + "/folder-gallery.png";
    std::vector<std::string> args = {
        "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", self};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char*> childArgv;
    for (std::string& a : args)
        childArgv.push_back(a.data());
    childArgv.push_back(nullptr);
    setenv("HOME", home, 1);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("GLYPH_GALLERY_PICTURE", picture.c_str(), 1);
    pid_t pid = 0;
    int status = 1;
    if (::posix_spawnp(&pid, "setpriv", nullptr, nullptr, childArgv.data(), environ) != 0
        || ::waitpid(pid, &status, 0) != pid) {
        std::fprintf(stderr, "cannot run the test as nobody through setpriv\n");
        return 1;
    }
    QFile::remove(QStringLiteral(SCREENSHOT_DIR "/folder-gallery.png"));
    QFile::copy(QString::fromStdString(picture),
                QStringLiteral(SCREENSHOT_DIR "/folder-gallery.png"));
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    QDir(QString::fromLocal8Bit(runtime)).removeRecursively();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        return runAsNobody(argc, argv);
    XServer x(true, kScreen);
    if (!x.running()) {
        std::fprintf(stderr, "Xvfb with openbox did not start\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    const QString game = folder.filePath("Game"), slow = folder.filePath("Slow");
    const QString picture = qEnvironmentVariable("GLYPH_GALLERY_PICTURE");
    int result = 1;
    glyph::StartupHooks hooks;
    hooks.whenRunning = [&] {
        const bool written =
            writeGame(game); // drawn with Qt's painter: once the application exists
        const std::vector<uint8_t> crafted = fixture::attack::groupsSharingPng(5000, 512).bytes;
        for (int i = 0; i < 16; ++i)
            put(slow, QStringLiteral("f%1.exe").arg(i), crafted);
        GalleryE2ETest test(x, written, game, slow, picture);
        result = QTest::qExec(&test, argc, argv);
        ::chmod(QFile::encodeName(game + "/locked").constData(), 0700); // so that it can be removed
        Form1->close();
    };
    static char program[] = "glyphbrowser";
    static char* programArgv[] = {program, nullptr};
    int programArgc = 1;
    glyph::runGlyphbrowser(programArgc, programArgv, hooks);
    return result;
}

#include "GalleryE2ETest.moc"
