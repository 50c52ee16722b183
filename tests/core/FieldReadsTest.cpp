// Structures are read whole through one checked reader: every structure, cut short at any length,
// reads as nothing (never as a structure with fields taken from outside its bytes); and in the
// sanitizer build, which defines _GLIBCXX_ASSERTIONS, an unchecked read of a missing field aborts.

#include "core/Structures.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace glyph;

// Runs the structure readers over bytes that are too short or carry a wrong magic, and expects an
// empty result. checkCuts does the length work: the full bytes must read, then the shorter
// prefixes must not. The last test goes one level down to ByteReader and watches from the parent
// process how a child that dereferences an empty result dies.
class FieldReadsTest : public QObject {
    Q_OBJECT

private slots:
    void cutShortStructuresReadAsNothing();
    void wrongSignaturesReadAsNothing();
    void uncheckedReadAbortsUnderAssertions();
};

namespace {

// The bytes in whole may be more than size, as the 64-byte buffer is for smaller structures;
// prefixes of 0 to size - 1 bytes are tried. A failed check returns from this helper and not from
// the test, so the structures after it are still run.
template <class T> void checkCuts(const char* name, size_t size, const std::vector<uint8_t>& whole)
{
    QVERIFY2(T::read(whole).has_value(), name);
    for (size_t cut = 0; cut < size; ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        if (T::read(part).has_value())
            QFAIL(qPrintable(QStringLiteral("%1 read from %2 bytes").arg(name).arg(cut)));
    }
}

// The 8-byte signature, a chunk length of 13, "IHDR", then width 16, height 16, bit depth 8 and
// colour type 6: 26 bytes, ending before the last three IHDR fields.
std::vector<uint8_t> pngHeader()
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,  13, 'I',
                              'H',  'D', 'R', 0,   0,    0,    16,   0,    0, 0, 16, 8,  6};
    return b;
}

} // namespace

void FieldReadsTest::cutShortStructuresReadAsNothing()
{
    // The magic is stored low byte first, so 0x0b, 0x01 reads as 0x010b and the pair for PE32+ as
    // 0x020b.
    std::vector<uint8_t> pe32(OptionalHeader::sizeNeeded(OptionalHeader::kPe32), 0);
    pe32[0] = 0x0b;
    pe32[1] = 0x01;
    std::vector<uint8_t> pe32plus(OptionalHeader::sizeNeeded(OptionalHeader::kPe32Plus), 0);
    pe32plus[0] = 0x0b;
    pe32plus[1] = 0x02;
    // The bytes are 1, not 0, and 64 of them just cover the 0x40 of the DOS header; a structure
    // checked with this buffer must fit in it and accept these values.
    const std::vector<uint8_t> zeros(64, 1);
    checkCuts<DosHeader>("DOS header", 0x40, zeros);
    checkCuts<CoffHeader>("COFF header", CoffHeader::kSize, zeros);
    checkCuts<OptionalHeader>("PE32 optional header", pe32.size(), pe32);
    checkCuts<OptionalHeader>("PE32+ optional header", pe32plus.size(), pe32plus);
    checkCuts<SectionHeader>("section header", SectionHeader::kSize, zeros);
    checkCuts<ResourceDirectoryHeader>("resource directory", ResourceDirectoryHeader::kSize, zeros);
    checkCuts<ResourceDirectoryEntry>("resource entry", ResourceDirectoryEntry::kSize, zeros);
    checkCuts<ResourceDataEntry>("resource data entry", ResourceDataEntry::kSize, zeros);
    checkCuts<NeHeader>("NE header", NeHeader::kSize, zeros);
    checkCuts<NeTypeInfo>("NE type block", NeTypeInfo::kSize, zeros);
    checkCuts<NeNameInfo>("NE name entry", NeNameInfo::kSize, zeros);
    checkCuts<IconDirHeader>("icon directory", IconDirHeader::kSize, zeros);
    checkCuts<IcoDirEntry>("icon directory entry", IcoDirEntry::kSize, zeros);
    checkCuts<GroupDirEntry>("group directory entry", GroupDirEntry::kSize, zeros);
    checkCuts<CursorGroupDirEntry>("cursor group entry", CursorGroupDirEntry::kSize, zeros);
    checkCuts<CursorHotspot>("cursor hotspot", CursorHotspot::kSize, zeros);
    checkCuts<BitmapInfoHeader>("BITMAPINFOHEADER", BitmapInfoHeader::kSize, zeros);
    checkCuts<PngHeader>("PNG header", PngHeader::kSize, pngHeader());
}

void FieldReadsTest::wrongSignaturesReadAsNothing()
{
    std::vector<uint8_t> magic(200, 0);
    magic[0] = 0x0c;
    magic[1] = 0x01;
    QVERIFY(!OptionalHeader::read(magic));
    auto png = pngHeader();
    png[13] = 'X'; // "IXDR"
    QVERIFY(!PngHeader::read(png));
    // Starting from a fresh header leaves the signature byte as the one thing wrong.
    png = pngHeader();
    png[1] = 'Q';
    QVERIFY(!PngHeader::read(png));
}

void FieldReadsTest::uncheckedReadAbortsUnderAssertions()
{
#ifndef _GLIBCXX_ASSERTIONS
    QSKIP("built without _GLIBCXX_ASSERTIONS (the sanitizer build defines it)");
#else
    // A field read past the end of its bytes, dereferenced without a check.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Two bytes cannot hold a u32, so the result is empty and dereferencing it aborts the
        // child instead of the test run.
        const std::vector<uint8_t> bytes(2, 0);
        const ByteReader reader(bytes);
        volatile uint32_t value = *reader.u32(0);
        (void)value;
        // Reached when nothing aborted: the child then exits normally, which the check in the
        // parent rejects. _exit also skips the exit handlers inherited from the parent.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT,
             "the unchecked read was not caught");
#endif
}

QTEST_GUILESS_MAIN(FieldReadsTest)
#include "FieldReadsTest.moc"
