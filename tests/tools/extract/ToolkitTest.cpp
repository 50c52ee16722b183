// glyphbrowser-extract as an icon toolkit: groups written losslessly as icon files (compared
// byte for byte with files assembled here from the fixture builder's pieces), every image listed
// and written at its own size, one icon selected, standard output, several files in one run.

#include "tests/support/icons/FaultyImages.h"
#include "tests/support/icons/IconTestSupport.h"
#include "tests/support/tools/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace icontest;
using Files = QMap<QString, QByteArray>;

class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void icoFiles_data();
    void icoFiles();
    void imageListing_data();
    void imageListing();
    void imageReasons();
    void pngAll();
    void selection_data();
    void selection();
    void groupMatchedPastTheNameAllowance();
    void standardOutput_data();
    void standardOutput();
    void cursors_data();
    void cursors();
    void severalFiles();
    void severalFilesNeverWriteThroughALink();
    void version();
    void everyOptionDocumented();

private:
    QString write(const QString& name, const std::vector<uint8_t>& bytes);
    QTemporaryDir dir_;
};

namespace {

void append16(QByteArray& out, unsigned v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
}

void append32(QByteArray& out, uint32_t v)
{
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}

// The bytes the builder stores for an image: its encoding and its slack.
QByteArray stored(const fixture::Image& image)
{
    const auto bytes = image.raw ? *image.raw : fixture::encodeImage(image);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
           + QByteArray(image.trailingBytes, '\0');
}

// One image of an icon file the tool must write: the first 8 bytes of its directory entry as the
// builder wrote them (size, colours, planes and depth, as stored) and its stored bytes.
struct Piece {
    QByteArray entryHead;
    QByteArray bytes;
};

Piece piece(const fixture::Built& built, const std::string& entry, const fixture::Image& image)
{
    const size_t at = built.at(entry);
    return {QByteArray(reinterpret_cast<const char*>(built.bytes.data() + at), 8), stored(image)};
}

// An icon (type 1) or cursor (type 2) file assembled from its pieces: ICONDIR, the entries with
// byte counts and offsets, then the images in order.
QByteArray assemble(const QList<Piece>& pieces, unsigned type = 1)
{
    QByteArray out;
    append16(out, 0);
    append16(out, type);
    append16(out, unsigned(pieces.size()));
    uint32_t offset = uint32_t(6 + 16 * pieces.size());
    for (const Piece& p : pieces) {
        out += p.entryHead;
        append32(out, uint32_t(p.bytes.size()));
        append32(out, offset);
        offset += uint32_t(p.bytes.size());
    }
    for (const Piece& p : pieces)
        out += p.bytes;
    return out;
}

// The pieces of group k's images `kept` (all when empty) in a built PE ("rsrc") or NE ("ne").
QList<Piece> groupPieces(const fixture::Built& built, const std::string& format, size_t k,
                         const std::vector<fixture::Image>& images, std::vector<size_t> kept = {})
{
    if (kept.empty())
        for (size_t i = 0; i < images.size(); ++i)
            kept.push_back(i);
    QList<Piece> pieces;
    for (size_t i : kept)
        pieces << piece(built,
                        format + ".groupData[" + std::to_string(k) + "].entry[" + std::to_string(i)
                            + "]",
                        images[i]);
    return pieces;
}

// Every file in `path` (hidden ones too: no temporary file may be left) with its bytes.
Files filesIn(const QString& path)
{
    Files files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return files;
}

fixture::Image withSlack(fixture::Image image, int bytes)
{
    image.trailingBytes = bytes;
    return image;
}

// A group that the listings and PNG files use: a PNG and DIBs of several depths, two of one size
// and depth, and bytes that are no image.
std::vector<fixture::Image> mixedImages()
{
    return {png(40, 20, 0xC0FF8000),
            image(32, 32, 8, 0xFF112233),
            image(32, 32, 8, 0xFF00FF00),
            image(16, 16, 4),
            image(48, 48, 32),
            image(24, 24, 24),
            image(16, 16, 1, 0xFFFFFFFF)};
}

} // namespace

QString ToolkitTest::write(const QString& name, const std::vector<uint8_t>& bytes)
{
    return writeFixture(QDir(dir_.path()), name, bytes);
}

void ToolkitTest::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void ToolkitTest::icoFiles_data()
{
    // clang-format off
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Files>("expected");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // after "glyphbrowser-extract: FILE: "

    const std::vector<fixture::Image> main = {png(256, 256), image(48, 48, 32), image(32, 32, 24),
                                              image(32, 32, 8), image(16, 16, 4), image(16, 16, 1)};
    const std::vector<fixture::Image> seven = {withSlack(image(32, 32, 16), 3)};
    {
        const auto built = fixture::buildPe({group("MAINICON", main), group(uint16_t(7), seven)});
        QTest::newRow("PE32, a PNG and DIBs of 1 to 32 bits, slack after an image")
            << write("pe32.exe", built.bytes) << QStringList{}
            << Files{{"1.ico", assemble(groupPieces(built, "rsrc", 0, main))},
                     {"2.ico", assemble(groupPieces(built, "rsrc", 1, seven))}}
            << 0 << QByteArray();
        QTest::newRow("--icon 2") << write("pe32.exe", built.bytes) << QStringList{"--icon", "2"}
                                  << Files{{"2.ico", assemble(groupPieces(built, "rsrc", 1, seven))}} << 0 << QByteArray();
        QTest::newRow("--group MAINICON") << write("pe32.exe", built.bytes) << QStringList{"--group", "MAINICON"}
                                          << Files{{"1.ico", assemble(groupPieces(built, "rsrc", 0, main))}} << 0 << QByteArray();
        QTest::newRow("--group #7") << write("pe32.exe", built.bytes) << QStringList{"--group=#7"}
                                    << Files{{"2.ico", assemble(groupPieces(built, "rsrc", 1, seven))}} << 0 << QByteArray();
    }
    {
        // The entries' fields are the group's, not the images' own: kept as they are stored.
        fixture::Image claimed = image(32, 32, 8);
        claimed.claimedWidth = 0;
        claimed.claimedHeight = 7;
        claimed.claimedBpp = 0;
        claimed.claimedColourCount = 99;
        const std::vector<fixture::Image> images = {claimed, png(40, 20)};
        fixture::PeOptions options;
        options.pe32plus = true;
        const auto built = fixture::buildPe({group(uint16_t(1), images)}, options);
        QTest::newRow("PE32+, entry fields that disagree with the images")
            << write("pe64.exe", built.bytes) << QStringList{}
            << Files{{"1.ico", assemble(groupPieces(built, "rsrc", 0, images))}} << 0 << QByteArray();
    }
    {
        const std::vector<fixture::Image> a = {image(32, 32, 4), image(16, 16, 4)}, b = {image(32, 32, 1)};
        const auto built = fixture::buildNe({group("OLDICON", a), group(uint16_t(2), b)});
        QTest::newRow("NE") << write("old.dll", built.bytes) << QStringList{}
                            << Files{{"1.ico", assemble(groupPieces(built, "ne", 0, a))},
                                     {"2.ico", assemble(groupPieces(built, "ne", 1, b))}}
                            << 0 << QByteArray();
    }
    {
        const std::vector<fixture::Image> images = {image(16, 16, 8), withSlack(png(64, 64), 5), image(32, 32, 32)};
        const auto built = fixture::buildIco(images);
        QList<Piece> pieces;
        for (size_t i = 0; i < images.size(); ++i)
            pieces << piece(built, "ico.entry[" + std::to_string(i) + "]", images[i]);
        QTest::newRow("icon file") << write("file.ico", built.bytes) << QStringList{}
                                   << Files{{"1.ico", assemble(pieces)}} << 0 << QByteArray();
    }
    {
        // Image 2 of group 1 names an RT_ICON that is not there; group 2 has no image left.
        const std::vector<fixture::Image> images = {image(32, 32, 8), image(24, 24, 8), image(16, 16, 8)};
        auto built = fixture::buildPe({group(uint16_t(1), images), group(uint16_t(2), {image(16, 16, 4)})});
        built.put16(built.at("rsrc.groupData[0].entry[1]") + 12, 999);
        built.put16(built.at("rsrc.groupData[1].entry[0]") + 12, 998);
        QTest::newRow("missing images")
            << write("missing.exe", built.bytes) << QStringList{}
            << Files{{"1.ico", assemble(groupPieces(built, "rsrc", 0, images, {0, 2}))}} << 1
            << QByteArray("icon 2 has no image to write");
    }
    {
        // A byte count in the group that is not the image's: the file gets the true count, so
        // that readers find the image where it is.
        const std::vector<fixture::Image> images = {image(32, 32, 8), image(16, 16, 8)};
        auto built = fixture::buildPe({group(uint16_t(1), images)});
        built.put32(built.at("rsrc.groupData[0].entry[0]") + 8, 5000);
        QTest::newRow("group's byte count wrong")
            << write("count.exe", built.bytes) << QStringList{}
            << Files{{"1.ico", assemble(groupPieces(built, "rsrc", 0, images))}} << 0 << QByteArray();
    }
    {
        // 256 entries that all name one image of 17 MiB: a file past the 32-bit offsets of the
        // format. Nothing is written (the offsets would wrap round), and it is reported.
        fixture::Image big = withSlack(image(16, 16, 8), 17 << 20);
        auto built = fixture::buildPe({group(uint16_t(1), std::vector<fixture::Image>(256, image(1, 1, 1))),
                                       group(uint16_t(2), {big}), group(uint16_t(3), {image(16, 16, 4)})});
        const uint16_t bigId = 257; // the images' IDs run from 1 in order
        const uint32_t bigBytes = uint32_t(stored(big).size());
        for (size_t i = 0; i < 256; ++i) {
            const size_t entry = built.at("rsrc.groupData[0].entry[" + std::to_string(i) + "]");
            built.put32(entry + 8, bigBytes);
            built.put16(entry + 12, bigId);
        }
        QTest::newRow("past 4 GiB") << write("huge.exe", built.bytes) << QStringList{"--icon", "1"} << Files{}
                                    << 1 << QByteArray("icon 1 is too large for an icon file (4 GiB)");
    }
    // clang-format on
}

void ToolkitTest::icoFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(Files, expected);
    QFETCH(int, status);
    QFETCH(QByteArray, message);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = run(QStringList{"--ico", out.path()} + options + QStringList{file});
    QCOMPARE(r.status, status);
    if (status == 0)
        QCOMPARE(r.err, QByteArray());
    else
        QCOMPARE(r.err, "glyphbrowser-extract: " + QFile::encodeName(file) + ": " + message + "\n");
    const Files written = filesIn(out.path());
    QCOMPARE(written.keys(), expected.keys());
    for (const QString& name : expected.keys())
        QVERIFY2(written[name] == expected[name], qPrintable(name + " differs"));
}

void ToolkitTest::imageListing_data()
{
    // clang-format off
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");

    auto images = mixedImages();
    images.push_back(junkImage());
    auto built = fixture::buildPe({group("MIXED", images), group(uint16_t(3), {image(16, 16, 8), image(32, 32, 4)})});
    built.put16(built.at("rsrc.groupData[1].entry[1]") + 12, 999); // a missing image
    const QString pe = write("mixed.exe", built.bytes);
    const auto size = [&](size_t i) { return QByteArray::number(stored(images[i]).size()); };
    const QByteArray mixed = "1\tMIXED\t1\t40x20x32\tpng\t" + size(0) + "\t-\t-\t-\n"
                             "1\tMIXED\t2\t32x32x8\tdib\t" + size(1) + "\t*\t-\t-\n"
                             "1\tMIXED\t3\t32x32x8\tdib\t" + size(2) + "\t-\t-\t-\n"
                             "1\tMIXED\t4\t16x16x4\tdib\t" + size(3) + "\t-\t*\t-\n"
                             "1\tMIXED\t5\t48x48x32\tdib\t" + size(4) + "\t-\t-\t-\n"
                             "1\tMIXED\t6\t24x24x24\tdib\t" + size(5) + "\t-\t-\t-\n"
                             "1\tMIXED\t7\t16x16x1\tdib\t" + size(6) + "\t-\t-\t-\n"
                             "1\tMIXED\t8\t-\t-\t80\t-\t-\tnot-an-image\n";
    const QByteArray three = "2\t#3\t1\t16x16x8\tdib\t" + QByteArray::number(stored(image(16, 16, 8)).size()) +
                             "\t*\t*\t-\n2\t#3\t2\t-\t-\t-\t-\t-\tmissing\n";
    QTest::newRow("PE: PNG, DIBs, junk, a missing image") << pe << QStringList{} << "10\n" + mixed + three;
    QTest::newRow("--icon 2") << pe << QStringList{"--icon", "2"} << "2\n" + three;
    QTest::newRow("icon file")
        << write("list.ico", fixture::buildIco({image(16, 16, 8), png(64, 64)}).bytes) << QStringList{}
        << "2\n1\t-\t1\t16x16x8\tdib\t" + QByteArray::number(stored(image(16, 16, 8)).size()) + "\t-\t*\t-\n"
           "1\t-\t2\t64x64x32\tpng\t" + QByteArray::number(stored(png(64, 64)).size()) + "\t*\t-\t-\n";
    // clang-format on
}

void ToolkitTest::imageListing()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);
    const Run r = run(QStringList{"--images"} + options + QStringList{file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, output);
    QCOMPARE(r.err, QByteArray());
}

// --images says why each image that cannot be shown cannot be, in its last field, as far as the
// image's header and structure tell (these images are not tried for the views); --png-all, which
// decodes every image, reports each one's reason, those of its inflated data too.
void ToolkitTest::imageReasons()
{
    const std::vector<faulty::Case> cases = faulty::cases();
    std::vector<fixture::Image> images;
    for (const faulty::Case& c : cases)
        images.push_back(c.image);
    images.push_back(image(16, 16, 8)); // named by no resource: missing
    auto built = fixture::buildPe({group("FAULTS", images)});
    built.put16(built.at("rsrc.groupData[0].entry[" + std::to_string(cases.size()) + "]") + 12,
                999);
    const QString pe = write("faults.exe", built.bytes);

    const Run r = run({"--images", pe});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.first(), QByteArray::number(qsizetype(images.size())));
    QCOMPARE(lines.size(), qsizetype(images.size()) + 2);
    for (size_t i = 0; i <= cases.size(); ++i) {
        const QList<QByteArray> fields = lines[qsizetype(i) + 1].split('\t');
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[2], QByteArray::number(qsizetype(i) + 1));
        const QByteArray expected = i == cases.size() ? QByteArray("missing")
                                    : cases[i].beforeDecoding
                                        ? QByteArray(glyph::faultCode(cases[i].fault).data())
                                        : QByteArray("-");
        QVERIFY2(fields[8] == expected,
                 qPrintable(QString::fromStdString(i < cases.size() ? cases[i].name : "missing")
                            + ": " + QString::fromUtf8(fields[8])));
    }

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run all = run({"--png-all", out.path(), pe});
    QCOMPARE(all.status, 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        const QByteArray message = "image " + QByteArray::number(qsizetype(i) + 1)
                                   + " of icon 1 cannot be decoded ("
                                   + QByteArray(glyph::faultCode(cases[i].fault).data()) + ": ";
        QCOMPARE(all.err.contains(message), bool(cases[i].fault));
    }
}

void ToolkitTest::pngAll()
{
    const QString pe =
        write("all.exe", fixture::buildPe({group(uint16_t(1), mixedImages()),
                                           group(uint16_t(2), {image(16, 16, 8), junkImage()})})
                             .bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = run({"--png-all", out.path(), pe});
    // The junk image of icon 2 is reported; everything else is written.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, "glyphbrowser-extract: " + QFile::encodeName(pe)
                        + ": image 2 of icon 2 cannot be decoded (not-an-image: it is not in an "
                          "image format the program reads)\n");
    QCOMPARE(r.out, QByteArray("2\n1\t#1\t2:32x32x8\t4:16x16x4\n2\t#2\t1:16x16x8\t1:16x16x8\n"));

    // Each image at its own size, unscaled; the two 32 x 32 x 8 images by their positions.
    const QMap<QString, QPair<QSize, QRgb>> expected = {
        {"1-40x20-32.png", {{40, 20}, 0xC0FF8000}},  {"1-2-32x32-8.png", {{32, 32}, 0xFF112233}},
        {"1-3-32x32-8.png", {{32, 32}, 0xFF00FF00}}, {"1-16x16-4.png", {{16, 16}, 0xFF3366CC}},
        {"1-48x48-32.png", {{48, 48}, 0xFF3366CC}},  {"1-24x24-24.png", {{24, 24}, 0xFF3366CC}},
        {"1-16x16-1.png", {{16, 16}, 0xFFFFFFFF}},   {"2-16x16-8.png", {{16, 16}, 0xFF3366CC}}};
    QCOMPARE(filesIn(out.path()).keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QImage png =
            QImage(QDir(out.path()).filePath(it.key())).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(png.size(), it.value().first);
        QCOMPARE(png.pixel(png.width() - 1, png.height() - 1), it.value().second);
    }
}

void ToolkitTest::selection_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("--icon 2") << QStringList{"--icon", "2"} << 0 << QByteArray("1\n2\t#7\t1:16x16x4\t1:16x16x4\n");
    QTest::newRow("--group NAME") << QStringList{"--group", "TAB\\x09NAME"} << 0
                                  << QByteArray("1\n1\tTAB\\x09NAME\t1:32x32x8\t1:32x32x8\n");
    QTest::newRow("--group #ID") << QStringList{"--group", "#7"} << 0 << QByteArray("1\n2\t#7\t1:16x16x4\t1:16x16x4\n");
    QTest::newRow("index out of range") << QStringList{"--icon", "3"} << 2
                                        << QByteArray(": has 2 icons: there is no icon 3\n");
    QTest::newRow("no such group") << QStringList{"--group", "#8"} << 2 << QByteArray(": has no group #8\n");
    // clang-format on
}

void ToolkitTest::selection()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    const QString pe =
        write("select.exe", fixture::buildPe({group("TAB\tNAME", {image(32, 32, 8)}),
                                              group(uint16_t(7), {image(16, 16, 4)})})
                                .bytes);
    const Run r = run(options + QStringList{pe});
    QCOMPARE(r.status, status);
    if (status == 0) {
        QCOMPARE(r.out, output);
        QCOMPARE(r.err, QByteArray());
    } else {
        QCOMPARE(r.out, QByteArray());
        // The message names the file, then says what is wrong.
        QCOMPARE(r.err, "glyphbrowser-extract: " + QFile::encodeName(pe) + output.mid(1));
    }
}

void ToolkitTest::groupMatchedPastTheNameAllowance()
{
    // 70 groups of distinct names of 65,535 characters: finding the 62nd builds 62 names, which
    // is as far as a file's allowance for names goes. The line still shows the name it matched.
    std::vector<fixture::Group> groups;
    std::string matched;
    for (int k = 0; k < 70; ++k) {
        std::string name(65535, 'A' + char(k % 26));
        name[0] = char('0' + k / 26);
        if (k == 61)
            matched = name;
        groups.push_back(group(name, {}));
    }
    const QString pe = write("long-names.dll", fixture::buildPe(groups).bytes);
    const Run r = run({"--group", QString::fromStdString(matched), pe});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, "1\n62\t" + QByteArray::fromStdString(matched) + "\t-\t-\n");
}

void ToolkitTest::standardOutput_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // the bytes, or for a PNG "PNG WxH"

    const std::vector<fixture::Image> images = {image(32, 32, 8), png(20, 10)};
    const auto built = fixture::buildPe({group(uint16_t(1), images), group(uint16_t(2), {png(20, 10)})});
    const QString pe = write("stdout.exe", built.bytes);
    QTest::newRow("--ico - --icon 1") << QStringList{"--ico", "-", "--icon", "1", pe} << 0
                                      << assemble(groupPieces(built, "rsrc", 0, images));
    QTest::newRow("--png-all - --icon 2") << QStringList{"--png-all", "-", "--icon", "2", pe} << 0 << QByteArray("PNG 20x10");
    // An icon file's one icon is the file itself: its images back to back after the directory.
    const auto ico = fixture::buildIco({image(16, 16, 4)}).bytes;
    QTest::newRow("--ico - of an icon file")
        << QStringList{"--ico", "-", write("one.ico", ico)} << 0
        << QByteArray(reinterpret_cast<const char*>(ico.data()), qsizetype(ico.size()));
    QTest::newRow("--ico - with two icons") << QStringList{"--ico", "-", pe} << 2 << QByteArray();
    QTest::newRow("--png-all - with two images") << QStringList{"--png-all", "-", "--icon", "1", pe} << 2 << QByteArray();
    QTest::newRow("- with two files") << QStringList{"--ico", "-", "--icon", "1", pe, pe} << 2 << QByteArray();
    // clang-format on
}

void ToolkitTest::standardOutput()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    const Run r = run(args);
    QCOMPARE(r.status, status);
    if (status != 0) {
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.startsWith("glyphbrowser-extract: ") && r.err.count('\n') == 1,
                 r.err.constData());
        return;
    }
    QCOMPARE(r.err, QByteArray());
    if (output.startsWith("PNG ")) {
        const QImage png = QImage::fromData(r.out, "PNG");
        QCOMPARE(QByteArray("PNG ") + QByteArray::number(png.width()) + "x"
                     + QByteArray::number(png.height()),
                 output);
    } else {
        QCOMPARE(r.out, output);
    }
}

void ToolkitTest::cursors_data()
{
    // clang-format off
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<Files>("expected");

    const auto cursorImage = [](int side, int bpp, uint16_t x, uint16_t y) {
        fixture::Image i = image(side, side, bpp);
        i.hotspotX = x;
        i.hotspotY = y;
        return i;
    };
    const std::vector<fixture::Image> arrow = {cursorImage(32, 1, 3, 300), cursorImage(48, 4, 7, 40)};
    fixture::Group cursorGroup = group("ARROW", arrow);
    cursorGroup.cursor = true;
    const auto built = fixture::buildPe({group(uint16_t(1), {image(32, 32, 8)}), cursorGroup});
    // A cursor file's entry: its size as bytes, no colour count (a cursor group stores none),
    // then the hotspot from the RT_CURSOR; the image's bytes after the hotspot.
    QList<Piece> pieces;
    for (const fixture::Image& i : arrow) {
        QByteArray head;
        head.append(char(i.pixels.width)).append(char(i.pixels.height)).append(2, '\0');
        append16(head, i.hotspotX);
        append16(head, i.hotspotY);
        pieces << Piece{head, stored(i)};
    }
    const QString pe = write("cursors.exe", built.bytes);
    QTest::newRow("PE cursor group") << pe << QStringList{"--ico", "DIR"}
                                     << QByteArray("1\n1\tARROW\t1:32x32x1\t1:32x32x1\n")
                                     << Files{{"1.cur", assemble(pieces, 2)}};
    QTest::newRow("PE cursor group, every image")
        << pe << QStringList{"--images", "--png-all", "DIR"}
        << "2\n1\tARROW\t1\t32x32x1\tdib\t" + QByteArray::number(pieces[0].bytes.size()) + "\t*\t*\t-\n"
           "1\tARROW\t2\t48x48x4\tdib\t" + QByteArray::number(pieces[1].bytes.size()) + "\t-\t-\t-\n"
        << Files{{"1-32x32-1.png", {}}, {"1-48x48-4.png", {}}};

    const auto ne = fixture::buildNe({group(uint16_t(1), {image(32, 32, 8)}), cursorGroup});
    QTest::newRow("NE cursor group") << write("cursors.dll", ne.bytes) << QStringList{"--ico", "DIR"}
                                     << QByteArray("1\n1\tARROW\t1:32x32x1\t1:32x32x1\n")
                                     << Files{{"1.cur", assemble(pieces, 2)}};

    // A cursor file: written back as it is.
    const auto cur = fixture::buildCur({cursorImage(32, 8, 5, 6), cursorImage(16, 4, 1, 2)});
    QTest::newRow("cursor file") << write("pointer.cur", cur.bytes) << QStringList{"--ico", "DIR"}
                                 << QByteArray("1\n1\t-\t1:32x32x8\t2:16x16x4\n")
                                 << Files{{"1.cur", QByteArray(reinterpret_cast<const char*>(cur.bytes.data()),
                                                               qsizetype(cur.bytes.size()))}};
    // clang-format on
}

void ToolkitTest::cursors()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, listing);
    QFETCH(Files, expected);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    options.replaceInStrings(QRegularExpression("^DIR$"), out.path());
    const Run r = run(QStringList{"--cursors"} + options + QStringList{file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, listing);
    const Files written = filesIn(out.path());
    QCOMPARE(written.keys(), expected.keys());
    for (const QString& name : expected.keys()) {
        if (name.endsWith(".png"))
            QVERIFY2(!QImage::fromData(written[name], "PNG").isNull(), qPrintable(name));
        else
            QVERIFY2(written[name] == expected[name], qPrintable(name + " differs"));
    }
    // Without --cursors the same file's cursors are not icons.
    const Run icons = run({file});
    QCOMPARE(icons.status, 0);
    QVERIFY2(!icons.out.contains("ARROW") && !icons.out.contains("\t1:32x32x1"),
             icons.out.constData());
}

void ToolkitTest::severalFiles()
{
    const QString a = write("a.exe", fixture::buildPe({group(uint16_t(5), {image(32, 32, 8)}),
                                                       group(uint16_t(6), {image(16, 16, 4)})})
                                         .bytes);
    const QString missing = dir_.filePath("absent.exe");
    const QString b = write("b\tc.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = run({"--ico", out.path(), a, missing, b});
    // The missing file is reported and ends the run with 1; the others are listed and written.
    QCOMPARE(r.status, 1);
    QVERIFY2(
        r.err.startsWith("glyphbrowser-extract: cannot read " + QFile::encodeName(missing) + ": ")
            && r.err.count('\n') == 1,
        r.err.constData());
    QByteArray escapedB = QFile::encodeName(b);
    escapedB.replace('\t', "\\x09");
    QCOMPARE(r.out, QFile::encodeName(a)
                        + ":\n2\n1\t#5\t1:32x32x8\t1:32x32x8\n2\t#6\t1:16x16x4\t1:16x16x4\n"
                        + escapedB + ":\n1\n1\t-\t1:16x16x8\t1:16x16x8\n");
    // Each file's icons go into a folder named by its position among the files.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"1", "3"}));
    QCOMPARE(filesIn(out.path() + "/1").keys(), QStringList({"1.ico", "2.ico"}));
    QCOMPARE(filesIn(out.path() + "/3").keys(), QStringList({"1.ico"}));
}

void ToolkitTest::severalFilesNeverWriteThroughALink()
{
    // DIR/2 is a symbolic link to another folder: the second file's icons are not written there
    // (nor anywhere), the others' are, and the run ends with 1.
    const QString a = write("one.ico", fixture::buildIco({image(16, 16, 8)}).bytes);
    QTemporaryDir out, elsewhere;
    QVERIFY(out.isValid() && elsewhere.isValid());
    QVERIFY(QFile::link(elsewhere.path(), out.filePath("2")));
    const Run r = run({"--png", out.path(), a, a, a});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("glyphbrowser-extract: cannot open directory "
                              + QFile::encodeName(out.filePath("2")) + ": ")
                 && r.err.count('\n') == 1,
             r.err.constData());
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QCOMPARE(filesIn(out.path() + "/1").keys(), QStringList({"1-16.png", "1-32.png"}));
    QCOMPARE(filesIn(out.path() + "/3").keys(), QStringList({"1-16.png", "1-32.png"}));
}

void ToolkitTest::version()
{
    const Run r = run({"--version"});
    QCOMPARE(r.status, 0);
    QVERIFY2(QRegularExpression("^glyphbrowser-extract \\d+\\.\\d+\\.\\d+\\n$")
                 .match(QString(r.out))
                 .hasMatch(),
             r.out.constData());
}

// --help and the manual page carry every option, and the manual's examples use each mode.
void ToolkitTest::everyOptionDocumented()
{
    const Run help = run({"--help"});
    QCOMPARE(help.status, 0);
    QFile page(MAN_PAGE);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray manual = page.readAll();
    const qsizetype examples = manual.indexOf(".SH EXAMPLES");
    QVERIFY(examples > 0);
    const QByteArray exampleSection =
        manual.mid(examples, manual.indexOf(".SH", examples + 1) - examples);
    for (const QByteArray option :
         {"--images", "--ico", "--png", "--png-all", "--icon", "--group", "--cursors",
          "--thumbnail", "--help", "--version", "-r", "--all"}) {
        QVERIFY2(help.out.contains(option + " ") || help.out.contains(option + "\n"),
                 option.constData());
        QByteArray roff = option;
        roff.replace("-", "\\-");
        QVERIFY2(manual.contains(roff), option.constData());
        if (option == "--help" || option == "--version")
            continue;
        QVERIFY2(help.out.mid(help.out.indexOf("Examples:")).contains(option + " "),
                 option.constData());
        QVERIFY2(exampleSection.contains(roff + " "), option.constData());
    }
}

QTEST_GUILESS_MAIN(ToolkitTest)
#include "ToolkitTest.moc"
