// Hostile and damaged files: every one gives a count and images (or 0) without a crash, a hang or
// a huge allocation. Each variant is one row patching a named structure of a built file; the
// truncation test cuts each file at every structure it records.

#include "tests/support/icons/IconTestSupport.h"

#include <QTest>

using namespace icontest;

// Builds small PE, NE and ICO files in memory, damages them, and opens the result through the same
// path as a real file. Each variants row carries the damaged bytes and a text naming the image
// picked at 32 and 16 pixels for each icon, so a wrong fallback shows up as well as a crash. The
// expected strings encode the choice rule: exact size, else nearest larger, else largest. The
// truncation rows check only the icon count and the rendered sizes, because what survives differs
// with each cut. The palette test alone looks at pixel colours.
class MalformedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void variants_data();
    void variants();
    void truncatedAtEveryStructure_data();
    void truncatedAtEveryStructure();
    void paletteIndexBeyondThePalette();
};

namespace {

// Per icon "LARGE/SMALL" as the command-line tool prints the chosen images, icons separated by
// ", "; "" for no icons.
QString outcome(glyph::IconFile& file)
{
    // Both sizes are rendered for each icon, so the damaged images are really decoded and not just
    // listed. One render of the wrong size replaces the whole result with an error text that
    // matches no expected value.
    QStringList icons;
    for (size_t k = 0; k < file.iconCount(); ++k) {
        auto images = file.images(k);
        const glyph::RenderedIcon large = images.render(32), small = images.render(16);
        if (imageSize(large) != QSize(32, 32) || imageSize(small) != QSize(16, 16))
            return QStringLiteral("wrong image size");
        icons << choiceText(large.source) + "/" + choiceText(small.source);
    }
    return icons.join(", ");
}

std::vector<fixture::Group> twoGroups()
{
    // One group is named and one numbered, so both kinds of resource identifier are read. Across
    // the two groups there are palette, 32-bit and PNG images.
    return {group("APP", {image(32, 32, 8), image(16, 16, 4)}),
            group(uint16_t(2), {png(48, 48), image(32, 32, 32)})};
}
// In the second group the 48x48 PNG is never picked: 32x32x32 is exact at 32, and at 16 it is the
// nearest larger of the two.
const QString kTwoGroups = "1:32x32x8/2:16x16x4, 2:32x32x32/2:32x32x32";
// With its 32x32 image unusable, the first group has only 16x16x4 left, which then serves both
// sizes.
const QString kFirstImageGone = "2:16x16x4/2:16x16x4, 2:32x32x32/2:32x32x32";
// The first group still counts as an icon but offers no image. In kOnlySecondGroup below it is not
// counted at all, so the two strings tell unreadable group data from an unreachable group.
const QString kFirstGroupBlank = "-/-, 2:32x32x32/2:32x32x32";
const QString kOnlySecondGroup = "2:32x32x32/2:32x32x32";

fixture::Built pe()
{
    return fixture::buildPe(twoGroups());
}
fixture::Built ne()
{
    return fixture::buildNe(twoGroups());
}
fixture::Built ico()
{
    return fixture::buildIco({image(32, 32, 8), image(16, 16, 4), png(48, 48)});
}
const QString kIco = "1:32x32x8/2:16x16x4";
const QString kIcoFirstGone = "3:48x48x32/2:16x16x4"; // the PNG is the nearest larger

QByteArray bytesOf(const fixture::Built& built)
{
    return QByteArray(reinterpret_cast<const char*>(built.bytes.data()),
                      qsizetype(built.bytes.size()));
}

// A copy of `built` with a 16- or 32-bit value written at a named structure plus `delta`.
fixture::Built put16(fixture::Built b, const char* at, size_t delta, uint16_t v)
{
    // The builder's copy is taken by value, so rows can share one built file and calls can be
    // nested to patch two fields.
    b.put16(b.at(at) + delta, v);
    return b;
}
fixture::Built put32(fixture::Built b, const char* at, size_t delta, uint32_t v)
{
    b.put32(b.at(at) + delta, v);
    return b;
}

void row(const char* name, const fixture::Built& built, const QString& expected)
{
    QTest::newRow(name) << bytesOf(built) << expected;
}

// Relative offset of a named structure inside the PE resource section.
uint32_t rel(const fixture::Built& b, const char* at)
{
    // Offsets inside the resource tree count from its root directory, not from the start of the
    // file.
    return uint32_t(b.at(at) - b.at("rsrc.root"));
}

} // namespace

void MalformedFilesTest::variants_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // See outcome(); ending in "...": the real icons come first, then whatever the garbage
    // that a count claims as more entries gives.
    QTest::addColumn<QString>("expected");

    const auto p = pe();
    row("PE as built", p, kTwoGroups);
    row("PE: e_lfanew beyond the file", put32(p, "dos.header", 0x3C, 0x7FFFFFF0), "");
    row("PE: e_lfanew 0xFFFFFFFF", put32(p, "dos.header", 0x3C, 0xFFFFFFFF), "");
    row("PE: unknown optional header magic", put16(p, "pe.optionalHeader", 0, 0x107), "");
    // The resource directory has index 2, so a count of 2 leaves it outside the table.
    row("PE: two data directories only", put32(p, "pe.numberOfRvaAndSizes", 0, 2), "");
    row("PE: resource RVA in no section", put32(p, "pe.dataDirectory.resource", 0, 0x7FFFFFF0), "");
    row("PE: resource RVA 0xFFFFFFFF", put32(p, "pe.dataDirectory.resource", 0, 0xFFFFFFFF), "");
    row("PE: 0xFFFF sections", put16(p, "pe.fileHeader", 2, 0xFFFF), kTwoGroups);
    // The section table starts where the optional header's stated size ends, so this moves it
    // 65535 bytes on and the resource RVA no longer maps to a section.
    row("PE: optional header size 0xFFFF", put16(p, "pe.fileHeader", 16, 0xFFFF), "");
    row("PE: section raw offset 0xFFFFFFFF", put32(p, "pe.section.rsrc", 20, 0xFFFFFFFF), "");
    row("PE: section virtual size 0xFFFFFFFF", put32(p, "pe.section.rsrc", 8, 0xFFFFFFFF),
        kTwoGroups);
    row("PE: root claims 0xFFFF entries", put16(p, "rsrc.root", 14, 0xFFFF), kTwoGroups);
    // Named entries come before numbered ones, and the bytes after the two real entries are then
    // read as entries too. Only the start of the outcome can be predicted, hence the "...".
    row("PE: group type claims 0xFFFF named entries", put16(p, "rsrc.type[14]", 12, 0xFFFF),
        kTwoGroups + "...");
    // The high bit of an entry's second field marks a subdirectory; without it the same offset is
    // taken as a data entry.
    row("PE: group type is a leaf", put32(p, "rsrc.typeEntry[14]", 4, rel(p, "rsrc.type[14]")), "");
    row("PE: group type directory beyond the file", put32(p, "rsrc.typeEntry[14]", 4, 0xFFFFFFF0),
        "");
    // High bit set with offset 0: a subdirectory that is the root itself.
    row("PE: group loops back to the root", put32(p, "rsrc.group[0]", 4, 0x80000000),
        kOnlySecondGroup);
    row("PE: group loops to its own type",
        put32(p, "rsrc.group[0]", 4, 0x80000000 | rel(p, "rsrc.type[14]")), kOnlySecondGroup);
    // The second group's entry leads to a directory already used by the first, and the expected
    // result lists that icon once.
    row("PE: two groups share one language directory",
        put32(p, "rsrc.group[1]", 4, 0x80000000 | rel(p, "rsrc.groupDir[0]")),
        "1:32x32x8/2:16x16x4");
    // Byte 20 is the second field of the first entry: 16 bytes of directory header, then 4 of
    // identifier.
    row("PE: language level nests deeper",
        put32(p, "rsrc.groupDir[0]", 20, 0x80000000 | rel(p, "rsrc.groupDir[1]")),
        kOnlySecondGroup);
    row("PE: language directory claims 0xFFFF entries", put16(p, "rsrc.groupDir[0]", 14, 0xFFFF),
        kTwoGroups);
    row("PE: group name length 0xFFFF", put16(p, "rsrc.groupName[0]", 0, 0xFFFF), kOnlySecondGroup);
    row("PE: group name offset 0x7FFFFFFF", put32(p, "rsrc.group[0]", 0, 0xFFFFFFFF),
        kOnlySecondGroup);
    row("PE: group data RVA 0xFFFFFFFF", put32(p, "rsrc.groupDataEntry[0]", 0, 0xFFFFFFFF),
        kFirstGroupBlank);
    row("PE: group data size 0xFFFFFFFF", put32(p, "rsrc.groupDataEntry[0]", 4, 0xFFFFFFFF),
        kTwoGroups);
    row("PE: group data size 0", put32(p, "rsrc.groupDataEntry[0]", 4, 0), kFirstGroupBlank);
    row("PE: group directory claims 0xFFFF images", put16(p, "rsrc.groupData[0]", 4, 0xFFFF),
        kTwoGroups);
    row("PE: group directory reserved fields set",
        put16(put16(p, "rsrc.groupData[0]", 0, 0xBEEF), "rsrc.groupData[0].entry[0]", 3, 0x7700),
        kTwoGroups);
    // The result does not change, so the size stated in the group entry must not decide how much
    // of the image is read.
    row("PE: group entry size disagrees", put32(p, "rsrc.groupData[0].entry[0]", 8, 3), kTwoGroups);
    row("PE: group entry names a missing image", put16(p, "rsrc.groupData[0].entry[0]", 12, 999),
        kFirstImageGone);
    row("PE: image RVA 0xFFFFFFFF", put32(p, "rsrc.icon[1]", 0, 0xFFFFFFFF), kFirstImageGone);
    row("PE: image size 0xFFFFFFFF", put32(p, "rsrc.icon[1]", 4, 0xFFFFFFFF), kTwoGroups);
    row("PE: image size 0", put32(p, "rsrc.icon[1]", 4, 0), kFirstImageGone);
    // 40 bytes of header and 256 * 4 = 1024 of palette fit, but only 500 of the 32 * 32 = 1024
    // bytes of colour rows.
    row("PE: image size cuts its colour rows", put32(p, "rsrc.icon[1]", 4, 40 + 1024 + 500),
        kFirstImageGone);
    row("PE: image entry is a directory", put32(p, "rsrc.iconEntry[1]", 4, 0x80000000),
        kFirstImageGone);

    // Image headers (the first image of the icon file).
    const auto i = ico();
    row("ICO as built", i, kIco);
    row("ICO: 0xFFFF entries", put16(i, "ico.header", 4, 0xFFFF), kIco);
    row("ICO: entry offset 0xFFFFFFFF", put32(i, "ico.entry[0]", 12, 0xFFFFFFFF), kIcoFirstGone);
    row("ICO: entry size 0xFFFFFFFF", put32(i, "ico.entry[0]", 8, 0xFFFFFFFF), kIco);
    row("ICO: entry size 0", put32(i, "ico.entry[0]", 8, 0), kIcoFirstGone);
    row("ICO: header reserved word set", put16(i, "ico.header", 0, 0x0100), kIco);
    row("ICO: entry reserved byte set", put16(i, "ico.entry[0]", 2, 0xFF00), kIco);
    row("ICO: DIB width 0xFFFFFFFF", put32(i, "ico.image[0]", 4, 0xFFFFFFFF), kIcoFirstGone);
    row("ICO: DIB width 100000", put32(i, "ico.image[0]", 4, 100000), kIcoFirstGone);
    row("ICO: DIB height 0", put32(i, "ico.image[0]", 8, 0), kIcoFirstGone);
    row("ICO: DIB height 0x7FFFFFFF", put32(i, "ico.image[0]", 8, 0x7FFFFFFF), kIcoFirstGone);
    // The one 32-bit height whose negation overflows, which matters because a negative height
    // means top-down rows.
    row("ICO: DIB height -2^31", put32(i, "ico.image[0]", 8, 0x80000000), kIcoFirstGone);
    row("ICO: DIB header size 0xFFFFFFFF", put32(i, "ico.image[0]", 0, 0xFFFFFFFF), kIcoFirstGone);
    row("ICO: DIB header size 8", put32(i, "ico.image[0]", 0, 8), kIcoFirstGone);
    row("ICO: DIB depth 7", put16(i, "ico.image[0]", 14, 7), kIcoFirstGone);
    row("ICO: DIB run-length compressed", put32(i, "ico.image[0]", 16, 1), kIcoFirstGone);
    row("ICO: DIB colours used 0xFFFFFFFF", put32(i, "ico.image[0]", 32, 0xFFFFFFFF), kIco);
    // The rows now start 254 * 4 = 1016 bytes earlier. The image still has enough bytes to decode,
    // so the choice stays the same although its colours would not.
    row("ICO: DIB colours used 2 (rows shift into the table)", put32(i, "ico.image[0]", 32, 2),
        kIco);
    // The PNG is not chosen at either size even when intact, so the PNG rows check that damage to
    // it leaves the other two images alone.
    row("ICO: PNG width 0", put32(i, "ico.image[2]", 16, 0), kIco);
    // PNG numbers are big-endian while put32 writes little-endian: 0xA0860100 is stored as 00 01
    // 86 A0, which reads as 100000.
    row("ICO: PNG 100000 x 100000",
        put32(put32(i, "ico.image[2]", 16, 0xA0860100), "ico.image[2]", 20, 0xA0860100), kIco);
    row("ICO: PNG colour type 5", put16(i, "ico.image[2]", 24, 0x0508), kIco);
    row("ICO: PNG data broken", put32(i, "ico.image[2]", 40, 0xDEADBEEF), kIco);

    const auto n = ne();
    row("NE as built", n, kTwoGroups);
    row("NE: resource table beyond the file", put16(n, "ne.header", 0x24, 0xFFFF), "");
    row("NE: no resource table", put16(n, "ne.header", 0x24, 0), "");
    row("NE: alignment shift 40", put16(n, "ne.resourceTable", 0, 40), "");
    // Data offsets are in units of 1 << shift, here 32768 bytes. The groups are still listed, but
    // their data is looked for in the wrong place.
    row("NE: alignment shift 15", put16(n, "ne.resourceTable", 0, 15), "-/-, -/-");
    row("NE: group type claims 0xFFFF entries", put16(n, "ne.typeInfo[14]", 2, 0xFFFF),
        kTwoGroups + "...");
    // Past the 8-byte type header and two 12-byte entries lies the zero that ends the type list.
    // 0x800E (0x8000 | 14) turns it into another group type, read from whatever follows.
    row("NE: type chain without its end", put16(n, "ne.typeInfo[14]", 8 + 2 * 12, 0x800E),
        kTwoGroups + "...");
    // A clear high bit makes this field an offset to a name string, here past the end of the file.
    row("NE: group name offset beyond the file", put16(n, "ne.nameInfo[14][0]", 6, 0x7FFF),
        kOnlySecondGroup);
    row("NE: group data offset 0xFFFF units", put16(n, "ne.nameInfo[14][0]", 0, 0xFFFF),
        kFirstGroupBlank);
    row("NE: group data length 0", put16(n, "ne.nameInfo[14][0]", 2, 0), kFirstGroupBlank);
    row("NE: image offset 0xFFFF units", put16(n, "ne.nameInfo[3][0]", 0, 0xFFFF), kFirstImageGone);
    row("NE: group entry names a missing image", put16(n, "ne.groupData[0].entry[0]", 12, 999),
        kFirstImageGone);
}

void MalformedFilesTest::variants()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const auto file = openBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const QString got = outcome(*file);
    // Drops the three dots and compares only the part that is certain.
    if (expected.endsWith("..."))
        QVERIFY2(got.startsWith(expected.chopped(3)), qPrintable(got));
    else
        QCOMPARE(got, expected);
    QVERIFY(got != "wrong image size");
}

void MalformedFilesTest::truncatedAtEveryStructure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxIcons");

    fixture::PeOptions plus;
    // PE32+ has a longer optional header, so the structures after its start are cut at other
    // offsets than in PE32.
    plus.pe32plus = true;
    const std::pair<const char*, fixture::Built> files[] = {
        {"PE32", pe()},
        {"PE32+", fixture::buildPe(twoGroups(), plus)},
        {"NE", ne()},
        {"ICO", ico()}};
    for (const auto& [kind, built] : files) {
        for (const auto& [name, offset] : built.offsets) {
            // At the structure, inside its first field and just before it.
            for (size_t cut : {offset, offset + 1, offset + 3, offset > 0 ? offset - 1 : 0}) {
                // A cut at or past the end would remove nothing.
                if (cut < built.bytes.size())
                    QTest::addRow("%s cut at %s%+d", kind, name.c_str(), int(cut) - int(offset))
                        << bytesOf(built.truncated(cut)) << 2;
            }
        }
    }
}

void MalformedFilesTest::truncatedAtEveryStructure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxIcons);
    const auto file = openBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The built files hold at most two icons, and losing bytes must not make more appear.
    QVERIFY(file->iconCount() <= size_t(maxIcons));
    QVERIFY(outcome(*file) != "wrong image size");
}

void MalformedFilesTest::paletteIndexBeyondThePalette()
{
    // An 8-bit image using three colours whose table holds two: the pixels that index past it
    // come out opaque black, and nothing is read outside the table.
    fixture::Image quarters = image(32, 32, 8, 0xFFFF0000);
    // Top half red, bottom left green, bottom right blue. The checks at the end rely on the
    // encoder numbering the colours in that order.
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            quarters.pixels.set(x, y, x < 16 ? 0xFF00FF00 : 0xFF0000FF);
    std::vector<uint8_t> dib = fixture::encodeImage(quarters);
    // Removes bytes 48 to 1063, which are table entries 2 to 255, so the rows follow directly
    // after the two entries kept.
    dib.erase(dib.begin() + 40 + 2 * 4, dib.begin() + 40 + 256 * 4); // keep two table entries
    dib[32] = 2;                                                     // biClrUsed
    quarters.raw = dib;
    const auto built = fixture::buildIco({quarters});
    const QImage shown = glyph::sharedQImage(openBytes(built.bytes)->images(0).render(32).image);
    QCOMPARE(shown.pixel(0, 0), 0xFFFF0000u);   // index 0
    QCOMPARE(shown.pixel(0, 31), 0xFF00FF00u);  // index 1
    QCOMPARE(shown.pixel(31, 31), 0xFF000000u); // index 2: beyond the table
}

// No window system is needed: QImage works without a GUI application.
QTEST_GUILESS_MAIN(MalformedFilesTest)
#include "MalformedFilesTest.moc"
