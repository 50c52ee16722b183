// The icon groups each container yields: how many, their names, their stored order, and the
// images each group's directory lists.

#include "tests/support/icons/IconTestSupport.h"

#include <QTest>

using namespace icontest;

// Builds small containers in memory, opens the bytes and compares the groups and chosen images
// with what went in. The first two tests run over the rows of addContainerRows, so one list of
// groups has to come back the same from PE32, PE32+ and NE files. The others cover resource
// languages, a standalone icon file and inputs that must yield no icons.
class IconContainersTest : public QObject {
    Q_OBJECT
private slots:
    void groupsInStoredOrder_data();
    void groupsInStoredOrder();
    void imagesOfEachGroup_data();
    void imagesOfEachGroup();
    void languagesAreOneIcon();
    void iconFileIsOneIcon();
    void filesWithoutIcons_data();
    void filesWithoutIcons();
};

namespace {

enum class Container { Pe32, Pe32Plus, Ne };

fixture::Built build(Container container, const std::vector<fixture::Group>& groups)
{
    if (container == Container::Ne)
        return fixture::buildNe(groups);
    fixture::PeOptions options;
    options.pe32plus = container == Container::Pe32Plus;
    return fixture::buildPe(groups, options);
}

void addContainerRows(const char* what)
{
    QTest::addRow("PE32 %s", what) << Container::Pe32;
    QTest::addRow("PE32+ %s", what) << Container::Pe32Plus;
    QTest::addRow("NE %s", what) << Container::Ne;
}

} // namespace

void IconContainersTest::groupsInStoredOrder_data()
{
    QTest::addColumn<Container>("container");
    addContainerRows("");
}

void IconContainersTest::groupsInStoredOrder()
{
    QFETCH(Container, container);
    // Named first then IDs as linkers store them, except that the IDs here are out of order:
    // the stored order is kept, never re-sorted.
    const auto built =
        build(container,
              {group("MAINICON", {image(32, 32, 8)}), group("Z\xC3\xA9 icon", {image(16, 16, 4)}),
               group(uint16_t(7), {image(32, 32, 24)}), group(uint16_t(2), {image(32, 32, 32)}),
               group(uint16_t(300), {image(48, 48, 32)})});
    const auto file = openBytes(built.bytes);
    QCOMPARE(file->iconCount(), size_t(5));
    // Named groups come back under their name, with the two-byte UTF-8 character intact, and
    // numbered ones as # and the ID; sorting by ID would give #2, #7, #300.
    QCOMPARE(names(*file),
             QStringList({"MAINICON", QString::fromUtf8("Z\xC3\xA9 icon"), "#7", "#2", "#300"}));
}

void IconContainersTest::imagesOfEachGroup_data()
{
    QTest::addColumn<Container>("container");
    addContainerRows("");
}

void IconContainersTest::imagesOfEachGroup()
{
    QFETCH(Container, container);
    const auto built = build(container, {group(uint16_t(1), {image(16, 16, 4), image(32, 32, 8)}),
                                         group(uint16_t(2), {image(48, 48, 32)})});
    const auto file = openBytes(built.bytes);
    QCOMPARE(file->iconCount(), size_t(2));
    // Each group's images are its own, in its directory's order, probed from their headers.
    auto images = file->images(0);
    // The expected values are the image's place in its group counted from 1, then width, height
    // and bits per pixel.
    QCOMPARE(images.chosen(16), (glyph::ChosenImage{1, 16, 16, 4}));
    QCOMPARE(images.chosen(32), (glyph::ChosenImage{2, 32, 32, 8}));
    // This group has no 16 px image, so its single 48 px one is the answer, not the 16 px one of
    // group 0.
    QCOMPARE(file->images(1).chosen(16), (glyph::ChosenImage{1, 48, 48, 32}));
}

void IconContainersTest::languagesAreOneIcon()
{
    fixture::Group multilingual = group(uint16_t(1), {image(32, 32, 8)});
    multilingual.extraLanguages = 3;
    // In an icon directory the count is the 16-bit word at offset 4, after the reserved and type
    // words, so the write below leaves lang[2] with no entries.
    auto built = fixture::buildPe({multilingual, group(uint16_t(2), {image(16, 16, 4)})});
    // Only the first language is read: emptying another's directory changes nothing.
    built.put16(built.at("rsrc.groupData[0].lang[2]") + 4, 0);
    const auto file = openBytes(built.bytes);
    // Group 1 is stored in four languages, yet two icons are expected and not five.
    QCOMPARE(names(*file), QStringList({"#1", "#2"}));
    QCOMPARE(file->images(0).chosen(32), (glyph::ChosenImage{1, 32, 32, 8}));
}

void IconContainersTest::iconFileIsOneIcon()
{
    const auto built = fixture::buildIco({image(16, 16, 8), image(32, 32, 32), png(256, 256)});
    const auto file = openBytes(built.bytes);
    QCOMPARE(file->kind(), glyph::ContainerKind::Ico);
    QCOMPARE(names(*file), QStringList({"-"}));
    QCOMPARE(file->images(0).chosen(32), (glyph::ChosenImage{2, 32, 32, 32}));
    // Nothing is 48 px wide, so the choice goes up to 256 and not down to 32.
    QCOMPARE(file->images(0).chosen(48), (glyph::ChosenImage{3, 256, 256, 32}));
}

void IconContainersTest::filesWithoutIcons_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto peWithoutIcons = fixture::buildPe({}).bytes; // a version resource and a manifest
    // This QByteArray constructor copies the bytes, which matters because the row outlives
    // peWithoutIcons.
    QTest::addRow("PE with other resources only") << QByteArray(
        reinterpret_cast<const char*>(peWithoutIcons.data()), qsizetype(peWithoutIcons.size()));
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("text") << QByteArray("just some text, not an icon\n");
    // At 102 bytes there is room for the offset field at 0x3C, which reads 0x78787878 and points
    // far past the end.
    QTest::addRow("MZ without a new header") << QByteArray("MZ").append(QByteArray(100, 'x'));
    // The explicit length is needed since the literal starts with a NUL. The type word here is 2,
    // where an icon file has 1.
    QTest::addRow("cursor file") << QByteArray("\0\0\2\0\1\0", 6).append(QByteArray(40, '\0'));
    QTest::addRow("icon file with no entries") << QByteArray("\0\0\1\0\0\0", 6);
    // After the 6-byte header comes one 16-byte entry whose last four bytes give offset 0xF0, or
    // 240, in a file of 22 bytes.
    QTest::addRow("icon header, reserved word set, entry outside")
        << QByteArray("\7\0\1\0\1\0", 6).append(QByteArray(12, '\0')).append("\xF0\0\0\0", 4);
}

void IconContainersTest::filesWithoutIcons()
{
    QFETCH(QByteArray, bytes);
    const auto file = openBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    QCOMPARE(file->iconCount(), size_t(0));
}

QTEST_GUILESS_MAIN(IconContainersTest)
#include "IconContainersTest.moc"
