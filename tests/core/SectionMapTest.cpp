// Where a PE file's addresses lie: the section map finds, for any address, the first section in
// table order that holds it, as a walk of the table does, however the sections overlap or
// leave gaps.

#include "core/SectionMap.h"

#include <QTest>

#include <optional>
#include <random>
#include <vector>

using glyph::Section;
using glyph::SectionMap;

Q_DECLARE_METATYPE(std::vector<Section>)

namespace {

// The walk the map stands in for.
std::optional<uint64_t> walk(const std::vector<Section>& sections, uint32_t rva)
{
    for (const Section& s : sections)
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.virtualSpan)
            return uint64_t(s.rawOffset) + (rva - s.virtualAddress);
    return std::nullopt;
}

// Every address at and around the sections' edges.
std::vector<uint32_t> probes(const std::vector<Section>& sections)
{
    std::vector<uint32_t> at{0, 1, UINT32_MAX};
    for (const Section& s : sections)
        for (uint64_t edge :
             {uint64_t(s.virtualAddress), uint64_t(s.virtualAddress) + s.virtualSpan})
            for (int64_t d = -2; d <= 2; ++d)
                if (int64_t(edge) + d >= 0 && int64_t(edge) + d <= int64_t(UINT32_MAX))
                    at.push_back(uint32_t(int64_t(edge) + d));
    return at;
}

} // namespace

class SectionMapTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheWalk_data()
    {
        // clang-format off
        QTest::addColumn<std::vector<Section>>("sections");
        QTest::newRow("none") << std::vector<Section>{};
        QTest::newRow("apart, in order") << std::vector<Section>{{0x1000, 0x800, 0x400}, {0x3000, 0x200, 0xC00}};
        QTest::newRow("apart, out of order") << std::vector<Section>{{0x3000, 0x200, 0xC00}, {0x1000, 0x800, 0x400}};
        QTest::newRow("touching") << std::vector<Section>{{0x1000, 0x1000, 0x400}, {0x2000, 0x1000, 0x1400}};
        QTest::newRow("a later one inside an earlier one")
            << std::vector<Section>{{0x1000, 0x4000, 0x400}, {0x2000, 0x100, 0x9000}};
        QTest::newRow("an earlier one inside a later one")
            << std::vector<Section>{{0x2000, 0x100, 0x9000}, {0x1000, 0x4000, 0x400}};
        QTest::newRow("overlapping in a chain")
            << std::vector<Section>{{0x1000, 0x2000, 0x100}, {0x2000, 0x2000, 0x200}, {0x1800, 0x3000, 0x300}};
        QTest::newRow("the same range twice") << std::vector<Section>{{0x1000, 0x100, 0x100}, {0x1000, 0x100, 0x900}};
        QTest::newRow("empty sections") << std::vector<Section>{{0x1000, 0, 0x100}, {0x1000, 0x10, 0x200}};
        QTest::newRow("to the end of the address space")
            << std::vector<Section>{{0xFFFFF000, 0xFFFFFFFF, 0x400}, {0, 0x10, 0x10}};
        // Many sections at random: every lookup agrees with the walk.
        std::mt19937 random(7);
        std::vector<Section> many;
        for (int i = 0; i < 300; ++i)
            many.push_back({uint32_t(random() % 0x100000), uint32_t(random() % 0x4000), uint32_t(random())});
        QTest::newRow("300 at random") << many;
        // clang-format on
    }

    void sameAsTheWalk()
    {
        QFETCH(std::vector<Section>, sections);
        const SectionMap map(sections);
        for (uint32_t rva : probes(sections))
            QCOMPARE(map.fileOffset(rva), walk(sections, rva));
    }
};

QTEST_GUILESS_MAIN(SectionMapTest)
#include "SectionMapTest.moc"
