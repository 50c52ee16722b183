// The thumbnailer as a file manager runs it: the build is installed into a private DESTDIR, and the
// command of the installed thumbnailer entry (glyphbrowser-extract --thumbnail %s %i %o) is run on
// fixture files. Covers the sizes, the choice of image, the 2x limit, the aspect, files without
// icons, truncated files and failures that must leave no file behind; and the desktops' own
// thumbnail services (Xfce's tumbler over D-Bus, GNOME's thumbnail factory) running the installed
// entry.

#include "tests/support/icons/IconTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace icontest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00, kGrey = 0xFF808080;

struct Run {
    int status = -1; // -1: crashed or hung
    QByteArray err;
};

// An image whose left and right halves differ, to see that nothing was turned or cropped.
fixture::Image halves(int width, int height, uint32_t left, uint32_t right, bool asPng)
{
    fixture::Image i = asPng ? png(width, height, left) : image(width, height, 32, left);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            i.pixels.set(x, y, right);
    return i;
}

bool sameColour(QRgb a, uint32_t b, int tolerance = 8)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

class ThumbnailerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void entryRunsTheInstalledTool();
    void sizes_data();
    void sizes();
    void sameImageAsTheListing();
    void upscaleIsCapped_data();
    void upscaleIsCapped();
    void aspectIsKept_data();
    void aspectIsKept();
    void formats_data();
    void formats();
    void noIconWritesNothing_data();
    void noIconWritesNothing();
    void truncatedFilesDoNotCrash();
    void unwritableOutput();
    void usageErrors_data();
    void usageErrors();
    void desktopServices_data();
    void desktopServices();

private:
    QString write(const QString& name, const std::vector<uint8_t>& bytes);
    // Runs the thumbnailer entry's command for `input` at `size`, writing `output`.
    Run thumbnail(int size, const QString& input, const QString& output);
    Run runTool(const QStringList& args);
    QStringList filesIn(const QString& dir) const;

    QTemporaryDir dir_;
    QString root_;        // the DESTDIR
    QString tool_;        // the installed glyphbrowser-extract
    QStringList command_; // the entry's Exec line, split
};

QString ThumbnailerTest::write(const QString& name, const std::vector<uint8_t>& bytes)
{
    return writeFixture(QDir(dir_.path()), name, bytes);
}

QStringList ThumbnailerTest::filesIn(const QString& dir) const
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

Run ThumbnailerTest::runTool(const QStringList& args)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::SeparateChannels);
    tool.start(tool_, args);
    Run result;
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = tool.exitCode();
    result.err = tool.readAllStandardError();
    return result;
}

Run ThumbnailerTest::thumbnail(int size, const QString& input, const QString& output)
{
    // Field codes as the thumbnailer entry defines them: %s size, %i input path, %o output path.
    QStringList args;
    for (const QString& word : command_.mid(1)) {
        if (word == "%s")
            args << QString::number(size);
        else if (word == "%i")
            args << input;
        else if (word == "%o")
            args << output;
        else
            args << word;
    }
    return runTool(args);
}

void ThumbnailerTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    root_ = dir_.filePath("root");

    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", root_);
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(GLYPH_CMAKE, {"--install", GLYPH_BUILD_DIR, "--prefix", "/usr"});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());

    QFile entry(root_ + "/usr/share/thumbnailers/glyphbrowser.thumbnailer");
    QVERIFY2(entry.open(QIODevice::ReadOnly | QIODevice::Text), "thumbnailer entry not installed");
    QString exec;
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
        if (line.startsWith('['))
            inEntry = line == "[Thumbnailer Entry]";
        else if (inEntry && line.startsWith("Exec="))
            exec = line.mid(5);
    }
    command_ = exec.split(' ', Qt::SkipEmptyParts);
    QVERIFY2(!command_.isEmpty(), "no Exec line in [Thumbnailer Entry]");
    tool_ = root_ + "/usr/bin/" + command_.front();
    QVERIFY2(QFileInfo(tool_).isExecutable(), qPrintable(tool_ + " is not installed"));
}

void ThumbnailerTest::entryRunsTheInstalledTool()
{
    QCOMPARE(command_.front(), QStringLiteral("glyphbrowser-extract"));
    for (const char* code : {"%s", "%i", "%o"})
        QCOMPARE(command_.count(code), 1);
    QVERIFY(!command_.contains("%u")); // a path, not a URI: the tool reads local files
}

void ThumbnailerTest::sizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<uint32_t>("colour");

    // The image chosen is the program's own: the exact size, else the nearest larger one scaled
    // down, else the largest. Only the first icon counts.
    QTest::newRow("16: the 16 image") << 16 << kRed;
    QTest::newRow("48: the 48 image") << 48 << kBlue;
    QTest::newRow("128: the 256 image scaled down") << 128 << kYellow;
    QTest::newRow("256: the 256 image") << 256 << kYellow;
    QTest::newRow("40: the 48 image scaled down") << 40 << kBlue;
}

void ThumbnailerTest::sizes()
{
    QFETCH(int, size);
    QFETCH(uint32_t, colour);
    const QString input =
        write("sizes.exe",
              fixture::buildPe({group("FIRST", {image(16, 16, 4, kRed), image(32, 32, 8, kGreen),
                                                image(48, 48, 32, kBlue), png(256, 256, kYellow)}),
                                group(uint16_t(2), {png(256, 256, kGrey)})})
                  .bytes);
    const QString output = dir_.filePath(QStringLiteral("sizes-%1.png").arg(size));
    const Run r = thumbnail(size, input, output);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());

    const QImage png(output, "PNG");
    QVERIFY2(!png.isNull(), "the output is no PNG file");
    QCOMPARE(png.size(), QSize(size, size));
    for (const QPoint p : {QPoint(0, 0), QPoint(size / 2, size / 2), QPoint(size - 1, size - 1)})
        QVERIFY2(sameColour(png.pixel(p), colour), qPrintable(QString::number(png.pixel(p), 16)));
}

void ThumbnailerTest::sameImageAsTheListing()
{
    // At the two sizes the program shows, the thumbnail is exactly what --png writes.
    const QString input = write(
        "listing.exe", fixture::buildPe({group(uint16_t(1), {halves(48, 48, kRed, kBlue, false),
                                                             image(16, 16, 4, kGreen)})})
                           .bytes);
    const QString pngDir = dir_.filePath("listing");
    QCOMPARE(runTool({"--png", pngDir, input}).status, 0);
    for (int size : {32, 16}) {
        const QString output = dir_.filePath(QStringLiteral("listing-%1.png").arg(size));
        QCOMPARE(thumbnail(size, input, output).status, 0);
        QCOMPARE(QImage(output).convertToFormat(QImage::Format_ARGB32),
                 QImage(QStringLiteral("%1/1-%2.png").arg(pngDir).arg(size))
                     .convertToFormat(QImage::Format_ARGB32));
    }
}

void ThumbnailerTest::upscaleIsCapped_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");

    QTest::newRow("32 at 256: 64") << 32 << 256 << 64;
    QTest::newRow("32 at 128: 64") << 32 << 128 << 64;
    QTest::newRow("32 at 48: 48") << 32 << 48 << 48;
    QTest::newRow("32 at 64: 64") << 32 << 64 << 64;
    QTest::newRow("16 at 256: 32") << 16 << 256 << 32;
    QTest::newRow("32 at 16: 16") << 32 << 16 << 16;
}

void ThumbnailerTest::upscaleIsCapped()
{
    QFETCH(int, source);
    QFETCH(int, size);
    QFETCH(int, expected);
    const QString input = write(QStringLiteral("small-%1.ico").arg(source),
                                fixture::buildIco({image(source, source, 8, kGreen)}).bytes);
    const QString output = dir_.filePath(QStringLiteral("small-%1-%2.png").arg(source).arg(size));
    QCOMPARE(thumbnail(size, input, output).status, 0);
    const QImage png(output);
    QCOMPARE(png.size(), QSize(expected, expected));
    QVERIFY(sameColour(png.pixel(expected / 2, expected / 2), kGreen));
}

void ThumbnailerTest::aspectIsKept_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("64x32 at 48") << 64 << 32 << 48 << QSize(48, 24);
    QTest::newRow("64x32 at 256: twice its size") << 64 << 32 << 256 << QSize(128, 64);
    QTest::newRow("40x100 at 50") << 40 << 100 << 50 << QSize(20, 50);
    QTest::newRow("100x40 at 100: as it is") << 100 << 40 << 100 << QSize(100, 40);
}

void ThumbnailerTest::aspectIsKept()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, size);
    QFETCH(QSize, expected);
    const QString input =
        write(QStringLiteral("wide-%1x%2.ico").arg(width).arg(height),
              fixture::buildIco({halves(width, height, kRed, kBlue, true)}).bytes);
    const QString output =
        dir_.filePath(QStringLiteral("wide-%1x%2-%3.png").arg(width).arg(height).arg(size));
    QCOMPARE(thumbnail(size, input, output).status, 0);
    const QImage png(output);
    QCOMPARE(png.size(), expected);
    // No transparent border: the picture fills the file, left half red, right half blue.
    const int w = expected.width(), h = expected.height();
    for (const QPoint p : {QPoint(0, 0), QPoint(0, h - 1), QPoint(w / 4, h / 2)})
        QVERIFY2(sameColour(png.pixel(p), kRed), qPrintable(QString::number(png.pixel(p), 16)));
    for (const QPoint p : {QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(3 * w / 4, h / 2)})
        QVERIFY2(sameColour(png.pixel(p), kBlue), qPrintable(QString::number(png.pixel(p), 16)));
}

void ThumbnailerTest::formats_data()
{
    QTest::addColumn<QString>("input");
    const std::vector<fixture::Group> groups{group(uint16_t(5), {image(32, 32, 4, kBlue)})};
    QTest::newRow("PE32") << write("pe32.dll", fixture::buildPe(groups).bytes);
    fixture::PeOptions plus;
    plus.pe32plus = true;
    QTest::newRow("PE32+") << write("pe32plus.exe", fixture::buildPe(groups, plus).bytes);
    QTest::newRow("NE") << write("old.exe", fixture::buildNe(groups).bytes);
    QTest::newRow("icon file") << write("blue.ico", fixture::buildIco(groups.front().images).bytes);
    // Resources far into the file, as in a large installer: only the needed ranges are read.
    plus.paddingBeforeResources = uint64_t(3) << 30;
    const QString sparse = dir_.filePath("sparse-setup.exe");
    fixture::writePeSparse(QFile::encodeName(sparse).toStdString(), groups, plus);
    QTest::newRow("3 GiB installer") << sparse;
}

void ThumbnailerTest::formats()
{
    QFETCH(QString, input);
    const QString output = input + ".png";
    const Run r = thumbnail(128, input, output);
    QCOMPARE(r.status, 0);
    const QImage png(output);
    QCOMPARE(png.size(), QSize(64, 64));
    QVERIFY(sameColour(png.pixel(32, 32), kBlue));
}

void ThumbnailerTest::noIconWritesNothing_data()
{
    // clang-format off
    QTest::addColumn<QString>("input");
    QTest::newRow("text") << write("notes.txt", {'n', 'o', '\n'});
    QTest::newRow("empty") << write("empty.exe", {});
    QTest::newRow("PE without icons") << write("noicons.exe", fixture::buildPe({}).bytes);
    QTest::newRow("first icon does not decode")
        << write("junk.exe", fixture::buildPe({group(uint16_t(1), {junkImage()}),
                                               group(uint16_t(2), {image(32, 32, 8)})}).bytes);
    QTest::newRow("missing") << dir_.filePath("missing.exe");
    QTest::newRow("directory") << dir_.path();
    // clang-format on
}

void ThumbnailerTest::noIconWritesNothing()
{
    QFETCH(QString, input);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = thumbnail(128, input, out.filePath("thumb.png"));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("glyphbrowser-extract: ") && r.err.count('\n') == 1,
             r.err.constData());
    QCOMPARE(filesIn(out.path()), QStringList());
}

void ThumbnailerTest::truncatedFilesDoNotCrash()
{
    // A download cut anywhere: every run ends normally, with a PNG file or with status 1 and none.
    const fixture::Built pe = fixture::buildPe(
        {group("MAIN", {png(64, 64, kRed), image(32, 32, 32, kGreen), image(16, 16, 4, kBlue)})});
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const size_t step = std::max<size_t>(1, pe.bytes.size() / 60);
    std::vector<size_t> cuts{pe.at("rsrc.root") + 8, pe.at("rsrc.groupData[0]") + 10,
                             pe.at("rsrc.end") - 1};
    for (size_t length = 0; length < pe.bytes.size(); length += step)
        cuts.push_back(length);
    int written = 0;
    for (size_t length : cuts) {
        const QString input = write("cut.exe", pe.truncated(length).bytes);
        const QString output = out.filePath(QStringLiteral("cut-%1.png").arg(length));
        const Run r = thumbnail(48, input, output);
        const QByteArray where = QByteArray::number(qulonglong(length));
        QVERIFY2(r.status == 0 || r.status == 1, "crashed at length " + where + ": " + r.err);
        QVERIFY2(QFile::exists(output) == (r.status == 0), "length " + where);
        if (r.status == 0) {
            QCOMPARE(QImage(output).size(), QSize(48, 48));
            ++written;
        }
    }
    // The last cuts keep the whole directory and the 64 image: those give thumbnails.
    QVERIFY(written > 0);
    const QStringList left = filesIn(out.path());
    QCOMPARE(left.filter(QRegularExpression("^cut-\\d+\\.png$")).size(), left.size());
}

void ThumbnailerTest::unwritableOutput()
{
    const QString input = write("ok.ico", fixture::buildIco({image(32, 32, 8)}).bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // A folder that does not exist, and an output that is a folder.
    QCOMPARE(thumbnail(32, input, out.filePath("no/such/thumb.png")).status, 1);
    QVERIFY(QDir(out.path()).mkdir("taken.png"));
    QCOMPARE(thumbnail(32, input, out.filePath("taken.png")).status, 1);
    QVERIFY(QFileInfo(out.filePath("taken.png")).isDir());
    QCOMPARE(filesIn(out.path()), QStringList());
}

void ThumbnailerTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    const QString ok = write("usage.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    const QString out = dir_.filePath("usage.png");
    QTest::newRow("no size") << QStringList{"--thumbnail"};
    QTest::newRow("size 0") << QStringList{"--thumbnail", "0", ok, out};
    QTest::newRow("size too large") << QStringList{"--thumbnail", "4097", ok, out};
    QTest::newRow("size not a number") << QStringList{"--thumbnail", "big", ok, out};
    QTest::newRow("negative size") << QStringList{"--thumbnail", "-5", ok, out};
    QTest::newRow("no output") << QStringList{"--thumbnail", "64", ok};
    QTest::newRow("three files") << QStringList{"--thumbnail", "64", ok, out, out};
    QTest::newRow("with --png") << QStringList{"--png", dir_.path(), "--thumbnail", "64", ok, out};
}

void ThumbnailerTest::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = runTool(args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("(see --help)"), r.err.constData());
    QVERIFY(!QFile::exists(dir_.filePath("usage.png")));
}

void ThumbnailerTest::desktopServices_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("Xfce's tumbler over D-Bus") << "tumbler";
    QTest::newRow("GNOME's thumbnail factory") << "gnome";
}

void ThumbnailerTest::desktopServices()
{
    // Each service runs the installed entry on the fixture files in a private home and finds the
    // entry through XDG_DATA_DIRS. Its normal size is 128; the 48 px icons give 96 px thumbnails
    // (twice their size), which no other thumbnailer of this machine would make of them.
    QFETCH(QString, service);
    QTemporaryDir session;
    QVERIFY(session.isValid());
    const QDir files(session.filePath("files"));
    QVERIFY(QDir().mkpath(files.path()));
    const std::vector<fixture::Group> groups{group(uint16_t(1), {image(48, 48, 8, kBlue)})};
    fixture::PeOptions plus;
    plus.pe32plus = true;
    const QStringList withIcons{
        writeFixture(files, "pe32.exe", fixture::buildPe(groups).bytes),
        writeFixture(files, "pe32plus.exe", fixture::buildPe(groups, plus).bytes),
        writeFixture(files, "ne.exe", fixture::buildNe(groups).bytes),
        writeFixture(files, "icon.ico", fixture::buildIco(groups.front().images).bytes)};
    const QString noIcons = writeFixture(files, "noicons.exe", fixture::buildPe({}).bytes);

    const QString home = session.filePath("home");
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment env;
    env.insert("HOME", home);
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_DIRS", root_ + "/usr/share:/usr/share");
    env.insert("PATH", root_ + "/usr/bin:/usr/bin:/bin");
    env.insert("LANG", "C.UTF-8");
    // A sanitizer build's tool runs under the services too; its leak check, whose suppressions
    // file a sandbox does not see, is the other tests' business.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    QStringList command;
    const QString script = QStringLiteral(GLYPH_THUMBNAILER_CLIENTS "/%1")
                               .arg(service == "tumbler" ? "tumbler_queue.py" : "gnome_factory.py");
    if (service == "tumbler") {
        // tumbler's own image loader also reads icon files and by default ranks above the
        // thumbnailer entries; the user's setting that ranks the entries first lets the icon
        // file show this entry too, made as the users' README says: tumbler's settings copied
        // into the home, [DesktopThumbnailer]'s Priority raised to 3.
        QFile system("/etc/xdg/tumbler/tumbler.rc");
        QVERIFY2(system.open(QIODevice::ReadOnly | QIODevice::Text),
                 "no /etc/xdg/tumbler/tumbler.rc");
        QStringList lines = QString::fromUtf8(system.readAll()).split('\n');
        bool inGroup = false;
        int raised = 0;
        for (QString& line : lines) {
            if (line.startsWith('['))
                inGroup = line == "[DesktopThumbnailer]";
            else if (inGroup && line.startsWith("Priority=")) {
                line = "Priority=3";
                ++raised;
            }
        }
        QCOMPARE(raised, 1);
        QVERIFY(QDir().mkpath(home + "/.config/tumbler"));
        QFile settings(home + "/.config/tumbler/tumbler.rc");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(lines.join('\n').toUtf8());
        settings.close();
        command = QStringList{"dbus-run-session", "--", "/usr/bin/python3", script};
    } else {
        // The factory runs thumbnailers in a bubblewrap sandbox that sees /usr alone: a private
        // mount namespace lays the install tree over /usr for this run only.
        if (::geteuid() != 0)
            QSKIP("laying the install tree over /usr needs root; not running as root, row skipped");
        command = QStringList{"unshare",
                              "--mount",
                              "--propagation",
                              "private",
                              "sh",
                              "-c",
                              "mount -t overlay overlay -o lowerdir=\"$0\"/usr:/usr /usr && "
                              "exec /usr/bin/python3 \"$@\"",
                              root_,
                              script};
    }
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(command.front(), command.mid(1) + withIcons + QStringList{noIcons});
    QVERIFY2(client.waitForFinished(120000), "the thumbnail service did not finish");
    const QByteArray log = client.readAll();
    QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0,
             log.constData());

    // The services' cache: thumbnails/normal/MD5-OF-URI.png.
    const auto cached = [&](const QString& path) {
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        return QStringLiteral("%1/.cache/thumbnails/normal/%2.png")
            .arg(home, QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    };
    for (const QString& path : withIcons) {
        const QImage thumbnail(cached(path), "PNG");
        QVERIFY2(!thumbnail.isNull(), qPrintable("no thumbnail of " + path + "\n" + log));
        QVERIFY2(thumbnail.size() == QSize(96, 96), qPrintable(path));
        QVERIFY(sameColour(thumbnail.pixel(48, 48), kBlue));
    }
    QVERIFY2(!QFile::exists(cached(noIcons)), log.constData());
}

QTEST_GUILESS_MAIN(ThumbnailerTest)
#include "ThumbnailerTest.moc"
