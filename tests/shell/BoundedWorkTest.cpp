// Files crafted to cost far more than their size: each ends in its expected icons (blank where an
// image cannot be had) with the work its meter reports (images decoded, bytes read, units
// charged) within the file's budget. Small variants of the benchmarks' files: the meter's figures,
// not the time, show that the work does not grow with what the directories claim.

#include "IconTestSupport.h"
#include "platform/shell/formats/IconDirectories.h"
#include "tests/fixtures/AttackFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace glyph;
using namespace fixture;

namespace {

enum class Attack { RepeatedBrokenPng, SharedPng, ManyEntries, SparsePng, LongNames, NeGroups, Budget };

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
        // Three groups, each with a 2048 x 2048 image of its own: more work than a file of this
        // size may cost.
        std::vector<Group> groups;
        for (uint16_t k = 1; k <= 3; ++k) {
            Image png;
            png.raw = attack::zeroPng(2048);
            groups.push_back({k, {png}});
        }
        return writeFile(path, buildPe(groups).bytes);
    }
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
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");            // slots 0 .. shown-1 show an image, the rest blank
    QTest::addColumn<qulonglong>("maxDecoded"); // decodes run
    QTest::addColumn<qulonglong>("maxExtraRead"); // bytes read beyond the file's size once

    // Every entry names the same broken PNG: decoded once, and it fails.
    QTest::newRow("one image, 20 entries") << Attack::RepeatedBrokenPng << 1 << 0 << 1ull << 0ull;
    // 30 groups show the same image, decoded once.
    QTest::newRow("30 groups, one image") << Attack::SharedPng << 30 << 30 << 1ull << 0ull;
    // A directory of 2,000 entries shared by 40 groups: read once, cut at its cap.
    QTest::newRow("40 groups, one directory of 2,000") << Attack::ManyEntries << 40 << 40 << 1ull << 0ull;
    // 20 entries name one 4 MiB range of a sparse 256 MiB file: read once.
    QTest::newRow("sparse file, one 4 MiB image 20 times") << Attack::SparsePng << 1 << 0 << 1ull << 0ull;
    // 300 groups named by one 65,535-character name: names stop at their cap (see below).
    QTest::newRow("300 groups, one long name") << Attack::LongNames << 300 << 0 << 0ull
                                                << qulonglong(kMaxNameBytesPerFile);
    // 70,000 groups of 12 bytes each: capped at the most icons a file yields.
    QTest::newRow("NE, 70,000 groups") << Attack::NeGroups << int(kMaxIconsPerFile) << 0 << 0ull << 0ull;
    // Three 2048 x 2048 images: the budget of a small file pays for one shown at both sizes; the
    // second decodes, but its renderings are past the budget; the third is not even decoded.
    QTest::newRow("work budget") << Attack::Budget << 3 << 1 << 2ull << 0ull;
}

void BoundedWorkTest::attacks()
{
    QFETCH(Attack, attack);
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(qulonglong, maxDecoded);
    QFETCH(qulonglong, maxExtraRead);

    const std::string path = dir_.filePath("attack").toStdString();
    writeAttack(attack, path);
    const uint64_t size = std::filesystem::file_size(path);
    std::string whyNot;

    // The count query decodes nothing and builds no name.
    {
        const auto file = IconFile::open(path.c_str(), &whyNot);
        QVERIFY2(file, whyNot.c_str());
        QCOMPARE(file->iconCount(), size_t(count));
        const WorkFigures& work = file->work();
        QCOMPARE(work[Work::ImageProbed], 0ull);
        QCOMPARE(work[Work::ImageDecoded], 0ull);
        QCOMPARE(work[Work::NameByte], 0ull);
        QCOMPARE(work.refused, 0ull);
    }

    // The extraction at both sizes, with every name, as the command-line tool asks for them.
    const auto file = IconFile::open(path.c_str(), &whyNot);
    QVERIFY2(file, whyNot.c_str());
    QCOMPARE(file->iconCount(), size_t(count));
    for (size_t k = 0; k < file->iconCount(); ++k) {
        file->groupName(k);
        IconImages images = file->images(k);
        const RenderedIcon large = images.render(32);
        const RenderedIcon small = images.render(16);
        QCOMPARE(icontest::imageSize(large), QSize(32, 32));
        QCOMPARE(icontest::imageSize(small), QSize(16, 16));
        const bool expectShown = int(k) < shown;
        if (large.source.has_value() != expectShown || small.source.has_value() != expectShown)
            QFAIL(qPrintable(QStringLiteral("icon %1: shown %2, expected %3")
                                 .arg(k).arg(large.source.has_value()).arg(expectShown)));
    }
    const WorkFigures& work = file->work();
    qInfo("probed %llu, decoded %llu (%llu pixels), read %llu of %llu bytes; %llu of %llu units, "
          "%llu refused",
          (unsigned long long)work[Work::ImageProbed], (unsigned long long)work[Work::ImageDecoded],
          (unsigned long long)work[Work::PixelDecoded], (unsigned long long)work[Work::ByteRead],
          (unsigned long long)size, (unsigned long long)work.used,
          (unsigned long long)work.budget, (unsigned long long)work.refused);
    QCOMPARE(work.budget, workBudgetFor(size));
    QVERIFY(work.used <= work.budget);
    QVERIFY(work[Work::ImageDecoded] <= maxDecoded);
    QVERIFY(work[Work::ImageProbed] <= kMaxEntriesPerGroup * uint64_t(std::max(count, 1)));
    // Each range is read once at most: never more than the bytes present, plus the caller's
    // allowance (names read for every request).
    const uint64_t onDisk = attack == Attack::SparsePng ? (4ull << 20) + (1 << 20) : size;
    QVERIFY2(work[Work::ByteRead] <= onDisk + maxExtraRead,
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
    QCOMPARE(icontest::names(*icontest::openBytes(buildPe({icontest::group(uint16_t(7), {})}).bytes)),
             QStringList{"#7"});
}

void BoundedWorkTest::neWalkCountsEachEntryOnce()
{
    // Two blocks of 20,000 groups after RT_ICON entries that leave room for 45,000 entries in
    // the walk's cap: both blocks fit.
    constexpr uint64_t kWalkCap = 1u << 20;
    const auto file = icontest::openBytes(attack::neManyGroups(40000, kWalkCap - 45000, 20000).bytes);
    QCOMPARE(file->iconCount(), size_t(40000));
}

QTEST_GUILESS_MAIN(BoundedWorkTest)
#include "BoundedWorkTest.moc"
