// Files crafted to cost far more than their size, one row per class: each ends in its expected
// icons (blank where an image cannot be had, and blank past the file's budget) with the work its
// meter reports (decodes, bytes inflated and read, units charged) within the file's budget.
// Small variants of the benchmarks' files: the meter's figures, not the time, show that the work
// does not grow with what the directories claim.

#include "core/IconDirectories.h"
#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/icons/IconTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace glyph;
using namespace fixture;

namespace {

enum class Attack {
    RepeatedBrokenPng,
    SharedPng,
    ManyEntries,
    SparsePng,
    LongNames,
    NeGroups,
    Budget,
    IccpRanges,
    ZtxtRanges,
    BrokenItxtRanges,
    Png16InterlacedRanges,
    Png8InterlacedRanges,
    Png16Alone,
    DistinctDirectories,
    DistinctDibs,
    ManySections,
    NeSpan,
    OverlappingRanges,
    RepeatedImage,
};

// A 16 x 16 PNG whose `chunk` inflates to 16 MiB.
std::vector<uint8_t> pngWithAncillary(const char* chunk, bool complete = true)
{
    return attack::zeroPng(attack::ZeroPng{.width = 16,
                                           .height = 16,
                                           .complete = complete,
                                           .ancillary = chunk,
                                           .ancillaryInflated = 16u << 20});
}

std::vector<uint8_t> interlacedPng(int side, int bitDepth)
{
    return attack::zeroPng(
        attack::ZeroPng{.width = side, .height = side, .bitDepth = bitDepth, .interlaced = true});
}

// Writes the attack's file at `path`.
void writeAttack(Attack attack, const std::string& path)
{
    switch (attack) {
    case Attack::RepeatedBrokenPng:
        return writeFile(path, attack::repeatedBrokenPng(20, 2048).bytes);
    case Attack::SharedPng:
        return writeFile(path, attack::groupsSharingPng(30, 2048).bytes);
    case Attack::ManyEntries:
        return writeFile(path, attack::groupsOfManyEntries(40, 2000).bytes);
    case Attack::SparsePng:
        return attack::writeSparseRepeatedPng(path, 256ull << 20, 20, 4ull << 20);
    case Attack::LongNames:
        return writeFile(path, attack::groupsSharingLongName(300, 65535).bytes);
    case Attack::NeGroups:
        return writeFile(path, attack::neManyGroups(70000).bytes);
    case Attack::Budget: {
        // Three groups, each with a 2048 x 2048 image of its own.
        std::vector<Group> groups;
        for (uint16_t k = 1; k <= 3; ++k) {
            Image png;
            png.raw = attack::zeroPng(2048);
            groups.push_back({k, {png}});
        }
        return writeFile(path, buildPe(groups).bytes);
    }
    case Attack::IccpRanges:
        return writeFile(path,
                         attack::groupsNamingDistinctRanges(20, pngWithAncillary("iCCP")).bytes);
    case Attack::ZtxtRanges:
        return writeFile(path,
                         attack::groupsNamingDistinctRanges(20, pngWithAncillary("zTXt")).bytes);
    case Attack::BrokenItxtRanges:
        return writeFile(
            path, attack::icoNamingDistinctRanges(64, pngWithAncillary("iTXt", false)).bytes);
    case Attack::Png16InterlacedRanges:
        return writeFile(path,
                         attack::groupsNamingDistinctRanges(40, interlacedPng(1024, 16)).bytes);
    case Attack::Png8InterlacedRanges:
        return writeFile(path,
                         attack::groupsNamingDistinctRanges(40, interlacedPng(1024, 8)).bytes);
    case Attack::Png16Alone: {
        Image png;
        png.raw = interlacedPng(4096, 16);
        return writeFile(path, buildIco({png}).bytes);
    }
    case Attack::DistinctDirectories:
        return writeFile(path, attack::groupsWithDistinctDirectories(8000, 256).bytes);
    case Attack::DistinctDibs:
        return writeFile(path, attack::groupsOfDistinctDibs(400, 256).bytes);
    case Attack::ManySections:
        return writeFile(path, attack::manySections(65535).bytes);
    case Attack::NeSpan:
        return attack::writeSparseNeSpan(path, 8ull << 30);
    case Attack::OverlappingRanges:
        return writeFile(path, attack::icoOverlappingRanges(64, 1u << 20).bytes);
    case Attack::RepeatedImage:
        return writeFile(path, attack::groupsRepeatingOneImage(100, 256, 64u << 10).bytes);
    }
}

// The most bytes the extraction may fetch from the file: its data once (a sparse file's data,
// or all of it), and a few blocks again where a large read passed over them.
uint64_t mostBytesRead(Attack attack, uint64_t size)
{
    constexpr uint64_t kSlack = 64 * 1024;
    switch (attack) {
    case Attack::SparsePng:
        return (4ull << 20) + (1 << 20);
    case Attack::NeSpan:
        return 1 << 20;
    case Attack::LongNames: // each name read again for each request, up to the names' allowance
        return size + kMaxNameBytesPerFile;
    case Attack::DistinctDibs: // each range's image read for its decode: the meter bounds it
        return workBudgetFor(size);
    default:
        return size + kSlack;
    }
}

} // namespace

class BoundedWorkTest : public QObject {
    Q_OBJECT

private slots:
    void attacks_data();
    void attacks();
    void longNamesStopAtTheirCap();
    void neWalkCountsEachEntryOnce();

private:
    QTemporaryDir dir_;
};

void BoundedWorkTest::attacks_data()
{
    // clang-format off
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("firstShown");   // whether icon 1 shows an image
    QTest::addColumn<bool>("lastShown");    // whether the last icon does
    QTest::addColumn<bool>("budgetSpent");  // whether the meter refused some work
    QTest::addColumn<qulonglong>("maxDecodes");
    QTest::addColumn<qulonglong>("maxInflated"); // bytes of image data inflated, at most

    const qulonglong png16 = 16 * (1 + 16 * 4); // a 16 x 16 RGBA image's data, inflated
    // Every entry names the same broken PNG: its chunks are walked once, and it fails before
    // anything is inflated.
    QTest::newRow("one broken PNG, 20 entries")
        << Attack::RepeatedBrokenPng << 1 << false << false << false << 0ull << 0ull;
    // 30 groups show the same image, decoded once.
    QTest::newRow("30 groups, one image")
        << Attack::SharedPng << 30 << true << true << false << 1ull << 2048ull * (1 + 2048 * 4);
    // A directory of 2,000 entries shared by 40 groups: read once, cut at its cap.
    QTest::newRow("40 groups, one directory of 2,000")
        << Attack::ManyEntries << 40 << true << true << false << 1ull << 0ull;
    // 20 entries name one 4 MiB range of a sparse 256 MiB file: its chunks end at once.
    QTest::newRow("sparse file, one 4 MiB image 20 times")
        << Attack::SparsePng << 1 << false << false << false << 0ull << 0ull;
    // 300 groups named by one 65,535-character name: names stop at their cap (see below).
    QTest::newRow("300 groups, one long name")
        << Attack::LongNames << 300 << false << false << false << 0ull << 0ull;
    // 70,000 groups of 12 bytes each: capped at the most icons a file yields.
    QTest::newRow("NE, 70,000 groups")
        << Attack::NeGroups << int(kMaxIconsPerFile) << false << false << false << 0ull << 0ull;
    // Three 2048 x 2048 images: the budget of a small file pays for one shown at both sizes;
    // the second decodes but its renderings are past the budget; the third is set up and
    // refused.
    QTest::newRow("work budget")
        << Attack::Budget << 3 << true << false << true << 3ull << 2ull * 2048 * (1 + 2048 * 4);
    // 20 distinct ranges of a PNG whose colour profile or text inflates to 16 MiB: each decodes,
    // and only its image data is inflated.
    QTest::newRow("iCCP of 16 MiB, 20 ranges")
        << Attack::IccpRanges << 20 << true << true << false << 20ull << 20 * png16;
    QTest::newRow("zTXt of 16 MiB, 20 ranges")
        << Attack::ZtxtRanges << 20 << true << true << false << 20ull << 20 * png16;
    // The same with iTXt and no IEND, 64 ranges of an icon file: each fails at its chunk walk.
    QTest::newRow("broken, iTXt of 16 MiB, 64 ranges")
        << Attack::BrokenItxtRanges << 1 << false << false << false << 0ull << 0ull;
    // 40 ranges of a 1024 x 1024 interlaced PNG: the first ones decode, the rest are past the
    // budget (16-bit samples and interlacing cost more).
    QTest::newRow("16-bit interlaced 1024 px, 40 ranges")
        << Attack::Png16InterlacedRanges << 40 << true << false << true << 40ull << ~0ull;
    QTest::newRow("8-bit interlaced 1024 px, 40 ranges")
        << Attack::Png8InterlacedRanges << 40 << true << false << true << 40ull << ~0ull;
    // One 4096 x 4096 16-bit interlaced image costs more than any file's budget: refused before
    // anything is inflated.
    QTest::newRow("16-bit interlaced 4096 px alone")
        << Attack::Png16Alone << 1 << false << false << true << 1ull << 0ull;
    // 8,000 groups naming distinct ranges of one directory of 256 entries: each read, probed,
    // ranked; past the budget the groups are blank.
    QTest::newRow("8,000 distinct directories of 256 entries")
        << Attack::DistinctDirectories << 8000 << true << false << true << 1ull << 0ull;
    // 400 distinct ranges of a 256 x 256 DIB: each decoded and scaled until the budget is spent.
    QTest::newRow("256 px DIB, 400 ranges")
        << Attack::DistinctDibs << 400 << true << false << true << 400ull << 0ull;
    // 65,535 section headers, the resources in the last: every icon found.
    QTest::newRow("65,535 sections")
        << Attack::ManySections << 3 << true << true << false << 3ull << 0ull;
    // A sparse 8 GiB NE whose one image resource runs to its end: the image's own bytes read.
    QTest::newRow("NE image spanning 8 GiB")
        << Attack::NeSpan << 1 << true << true << false << 1ull << 0ull;
    // 64 overlapping ranges of 1 MiB in an icon file: each image's own bytes read.
    QTest::newRow("64 overlapping 1 MiB ranges")
        << Attack::OverlappingRanges << 1 << true << true << false << 64ull << 0ull;
    // 100 groups sharing a directory of 256 entries that all name one 64 KiB image.
    QTest::newRow("one image named 256 times by 100 groups")
        << Attack::RepeatedImage << 100 << true << true << false << 1ull << 0ull;
    // clang-format on
}

void BoundedWorkTest::attacks()
{
    QFETCH(Attack, attack);
    QFETCH(int, count);
    QFETCH(bool, firstShown);
    QFETCH(bool, lastShown);
    QFETCH(bool, budgetSpent);
    QFETCH(qulonglong, maxDecodes);
    QFETCH(qulonglong, maxInflated);

    const std::string path = dir_.filePath("attack").toStdString();
    writeAttack(attack, path);
    const uint64_t size = std::filesystem::file_size(path);
    std::string whyNot;

    // The count query decodes nothing, builds no name and stays within the budget's floor.
    {
        const auto file = IconFile::open(path.c_str(), &whyNot);
        QVERIFY2(file, whyNot.c_str());
        QCOMPARE(file->iconCount(), size_t(count));
        const WorkFigures& work = file->work();
        QCOMPARE(work[Work::ImageProbed], 0ull);
        QCOMPARE(work[Work::ImageDecoded], 0ull);
        QCOMPARE(work[Work::NameByte], 0ull);
        QCOMPARE(work.refused, 0ull);
        QVERIFY(work.used < kWorkFloor);
    }

    // The extraction at both sizes, with every name, as the command-line tool asks for them.
    const auto file = IconFile::open(path.c_str(), &whyNot);
    QVERIFY2(file, whyNot.c_str());
    QCOMPARE(file->iconCount(), size_t(count));
    std::vector<bool> shown;
    for (size_t k = 0; k < file->iconCount(); ++k) {
        file->groupName(k);
        IconImages images = file->images(k);
        const RenderedIcon large = images.render(32);
        const RenderedIcon small = images.render(16);
        QCOMPARE(icontest::imageSize(large), QSize(32, 32));
        QCOMPARE(icontest::imageSize(small), QSize(16, 16));
        shown.push_back(large.source.has_value() && small.source.has_value());
    }
    const WorkFigures& work = file->work();
    qInfo("%zu of %zu shown; probed %llu, decoded %llu (%llu pixels, %llu bytes inflated), read "
          "%llu of %llu bytes; %llu of %llu units, %llu refused",
          size_t(std::count(shown.begin(), shown.end(), true)), shown.size(),
          (unsigned long long)work[Work::ImageProbed], (unsigned long long)work[Work::ImageDecoded],
          (unsigned long long)work[Work::PixelDecoded],
          (unsigned long long)work[Work::ByteInflated], (unsigned long long)work[Work::ByteRead],
          (unsigned long long)size, (unsigned long long)work.used, (unsigned long long)work.budget,
          (unsigned long long)work.refused);
    QCOMPARE(bool(shown.front()), firstShown);
    QCOMPARE(bool(shown.back()), lastShown);
    // Past the budget the icons are blank slots: none shows after the first that does not.
    if (budgetSpent)
        QVERIFY(std::is_sorted(shown.begin(), shown.end(), std::greater<bool>()));
    QCOMPARE(work.refused > 0, budgetSpent);
    QCOMPARE(work.budget, workBudgetFor(size));
    QVERIFY(work.used <= work.budget);
    QVERIFY(work[Work::ImageDecoded] <= maxDecodes);
    QVERIFY(work[Work::ByteInflated] <= maxInflated);
    QVERIFY(work[Work::ImageProbed] <= kMaxEntriesPerGroup * uint64_t(count));
    QVERIFY2(work[Work::ByteRead] <= mostBytesRead(attack, size),
             qPrintable(QString::number(work[Work::ByteRead])));
}

void BoundedWorkTest::longNamesStopAtTheirCap()
{
    const auto file = icontest::openBytes(attack::groupsSharingLongName(100, 65535).bytes);
    QCOMPARE(file->iconCount(), size_t(100));
    const std::string full(65535 * 3, '\0');
    const auto first = file->groupName(0);
    QVERIFY(std::holds_alternative<std::string>(first));
    QCOMPARE(std::get<std::string>(first).size(), full.size());
    QCOMPARE(std::get<std::string>(first).substr(0, 3), std::string("\xE3\x81\x82"));
    size_t given = 1;
    for (size_t k = 1; k < 100; ++k)
        given += std::holds_alternative<std::string>(file->groupName(k));
    QCOMPARE(given, size_t(kMaxNameBytesPerFile / full.size()));
    QVERIFY(file->work()[Work::NameByte] <= kMaxNameBytesPerFile);
    // Numeric IDs are not text and are always given.
    QCOMPARE(
        icontest::names(*icontest::openBytes(buildPe({icontest::group(uint16_t(7), {})}).bytes)),
        QStringList{"#7"});
}

void BoundedWorkTest::neWalkCountsEachEntryOnce()
{
    // Two blocks of 20,000 groups after RT_ICON entries that leave room for 45,000 entries in
    // the walk's cap: both blocks fit.
    constexpr uint64_t kWalkCap = 1u << 20;
    const auto file =
        icontest::openBytes(attack::neManyGroups(40000, kWalkCap - 45000, 20000).bytes);
    QCOMPARE(file->iconCount(), size_t(40000));
}

QTEST_GUILESS_MAIN(BoundedWorkTest)
#include "BoundedWorkTest.moc"
