// make_attacks DIR [--reduced]: writes the crafted files of the extraction benchmarks into DIR,
// one per class, and prints each one's size and the space it takes on disk. Full scale by
// default; --reduced writes variants small enough to finish on extraction code without work
// bounds (their scale is in their names). The sparse files need a file system that keeps holes
// (ext4, tmpfs, overlay): without one they are left out, with a note.
//
// The files, at full scale:
//
//   1-repeated-png.ico, 1.1 MB
//       one broken 4096² PNG listed by 65,535 entries
//   2-shared-png.dll, 11.6 MB
//       65,535 groups sharing one 4096² PNG
//   3-many-entries.dll, 11.4 MB
//       65,535 groups sharing a directory of 65,535 entries
//   4-sparse-png.dll, 4 GiB sparse
//       100 entries of one 64 MiB "PNG"
//   5-long-names.dll, 4.1 MB
//       65,535 groups named by one 65,535-character name
//   6-ne-groups.exe, 12.6 MB
//       an NE declaring 1,050,000 icon groups
//   7-iccp-64mib-100-ranges.dll, 79 KB
//       100 groups naming distinct ranges of one 32² PNG whose iCCP chunk inflates to 64 MiB
//   8-ztxt-64mib-2000-ranges.dll, 309 KB
//       the same with a zTXt chunk, 2,000 groups
//   9-itxt-64mib-broken-256-ranges.ico, 70 KB
//       256 entries naming distinct ranges of such a PNG (iTXt) without IEND
//   10-png16-adam7-4096-65535-ranges.dll, 8.1 MB
//       65,535 distinct ranges of one 4096² 16-bit Adam7 zero PNG
//   11-png8-adam7-4096-65535-ranges.dll, 8.0 MB
//       the same, 8-bit
//   12-png16-adam7-4096-alone.ico, 131 KB
//       that 16-bit PNG alone: one decode at its full cost
//   13-distinct-directories-65535x256.dll, 3.7 MB
//       65,535 distinct ranges of one group directory of 256 entries, each naming a 1 x 1 DIB of
//       its own
//   14-dib256-65535-ranges.dll, 8.2 MB
//       65,535 distinct ranges of one 256² 32-bit DIB
//   15-sections-65535-groups-16384.dll, 5.4 MB
//       65,535 section headers, the resources in the last; 16,384 groups, so 32,768 RVAs that
//       only the last section holds
//   16-ne-span-64gib.exe, 64 GiB sparse
//       an NE whose one image's resource spans the whole file
//   17-overlapping-256x15mib.ico, 15.7 MB
//       256 overlapping 15 MiB ranges, 64 bytes apart
//   18-repeated-image-65535x256x1mib.dll, 4.7 MB
//       65,535 groups sharing a directory of 256 entries that all name one 1 MiB image
//
// The reduced variants cut the count in the name (16: a 256 MiB file); 6 has none, 12 is the
// same file.

#include "tests/support/fixtures/AttackFixtures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace fixture;
using attack::ZeroPng;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A crafted file: its name and how to write it, at full or reduced scale.
struct Crafted {
    std::string name;
    bool sparse = false;
    std::function<void(const std::string& path)> write;
};

void writeBuilt(const std::string& path, const Built& built)
{
    writeFile(path, built.bytes);
}

// A 32 x 32 zero PNG with `chunk` inflating to 64 MiB.
std::vector<uint8_t> inflatingPng(const char* chunk, bool complete = true)
{
    return attack::zeroPng(ZeroPng{.width = 32,
                                   .height = 32,
                                   .complete = complete,
                                   .ancillary = chunk,
                                   .ancillaryInflated = 64 * kMiB});
}

std::vector<uint8_t> adam7Png(int depth)
{
    return attack::zeroPng(
        ZeroPng{.width = 4096, .height = 4096, .bitDepth = depth, .interlaced = true});
}

std::vector<Crafted> craftedFiles(bool reduced)
{
    // n(full, reduced): the scale of this run.
    const auto n = [reduced](int full, int small) { return reduced ? small : full; };
    const auto name = [](int number, const std::string& what, int scale, const std::string& rest) {
        return std::to_string(number) + "-" + what + std::to_string(scale) + rest;
    };
    std::vector<Crafted> list;
    const auto add = [&list](std::string file, auto write, bool sparse = false) {
        list.push_back({std::move(file), sparse, write});
    };
    if (reduced) {
        add("1-repeated-png-20.ico",
            [](const std::string& p) { writeBuilt(p, attack::repeatedBrokenPng(20, 4096)); });
        add("2-shared-png-10.dll",
            [](const std::string& p) { writeBuilt(p, attack::groupsSharingPng(10, 4096)); });
        add("3-many-entries-100.dll",
            [](const std::string& p) { writeBuilt(p, attack::groupsOfManyEntries(100, 65535)); });
        add(
            "4-sparse-png-10.dll",
            [](const std::string& p) {
                attack::writeSparseRepeatedPng(p, 4ull << 30, 10, 64 * kMiB);
            },
            true);
        add("5-long-names-4096.dll", [](const std::string& p) {
            writeBuilt(p, attack::groupsSharingLongName(4096, 65535));
        });
    } else {
        add("1-repeated-png.ico",
            [](const std::string& p) { writeBuilt(p, attack::repeatedBrokenPng(65535, 4096)); });
        add("2-shared-png.dll",
            [](const std::string& p) { writeBuilt(p, attack::groupsSharingPng(65535, 4096)); });
        add("3-many-entries.dll",
            [](const std::string& p) { writeBuilt(p, attack::groupsOfManyEntries(65535, 65535)); });
        add(
            "4-sparse-png.dll",
            [](const std::string& p) {
                attack::writeSparseRepeatedPng(p, 4ull << 30, 100, 64 * kMiB);
            },
            true);
        add("5-long-names.dll", [](const std::string& p) {
            writeBuilt(p, attack::groupsSharingLongName(65535, 65535));
        });
        add("6-ne-groups.exe",
            [](const std::string& p) { writeBuilt(p, attack::neManyGroups(1'050'000)); });
    }

    const int ranges7 = n(100, 10), ranges8 = n(2000, 20), ranges9 = n(256, 16);
    add(name(7, "iccp-64mib-", ranges7, "-ranges.dll"), [ranges7](const std::string& p) {
        writeBuilt(p, attack::groupsNamingDistinctRanges(ranges7, inflatingPng("iCCP")));
    });
    add(name(8, "ztxt-64mib-", ranges8, "-ranges.dll"), [ranges8](const std::string& p) {
        writeBuilt(p, attack::groupsNamingDistinctRanges(ranges8, inflatingPng("zTXt")));
    });
    add(name(9, "itxt-64mib-broken-", ranges9, "-ranges.ico"), [ranges9](const std::string& p) {
        writeBuilt(p, attack::icoNamingDistinctRanges(ranges9, inflatingPng("iTXt", false)));
    });
    const int ranges10 = n(65535, 8000);
    add(name(10, "png16-adam7-4096-", ranges10, "-ranges.dll"), [ranges10](const std::string& p) {
        writeBuilt(p, attack::groupsNamingDistinctRanges(ranges10, adam7Png(16)));
    });
    add(name(11, "png8-adam7-4096-", ranges10, "-ranges.dll"), [ranges10](const std::string& p) {
        writeBuilt(p, attack::groupsNamingDistinctRanges(ranges10, adam7Png(8)));
    });
    add("12-png16-adam7-4096-alone.ico", [](const std::string& p) {
        Image png;
        png.raw = adam7Png(16);
        writeBuilt(p, buildIco({png}));
    });
    const int groups13 = n(65535, 4000);
    add(name(13, "distinct-directories-", groups13, "x256.dll"), [groups13](const std::string& p) {
        writeBuilt(p, attack::groupsWithDistinctDirectories(groups13, 256));
    });
    const int ranges14 = n(65535, 1000);
    add(name(14, "dib256-", ranges14, "-ranges.dll"), [ranges14](const std::string& p) {
        writeBuilt(p, attack::groupsOfDistinctDibs(ranges14, 256));
    });
    const int groups15 = n(16384, 4096);
    add(name(15, "sections-65535-groups-", groups15, ".dll"),
        [groups15](const std::string& p) { writeBuilt(p, attack::manySections(65535, groups15)); });
    const uint64_t span16 = reduced ? 256 * kMiB : 64ull << 30;
    add(
        reduced ? "16-ne-span-256mib.exe" : "16-ne-span-64gib.exe",
        [span16](const std::string& p) { attack::writeSparseNeSpan(p, span16); }, true);
    const int ranges17 = n(256, 16);
    add(name(17, "overlapping-", ranges17, "x15mib.ico"), [ranges17](const std::string& p) {
        writeBuilt(p, attack::icoOverlappingRanges(ranges17, 15 * kMiB));
    });
    const int groups18 = n(65535, 4);
    add(name(18, "repeated-image-", groups18, "x256x1mib.dll"), [groups18](const std::string& p) {
        writeBuilt(p, attack::groupsRepeatingOneImage(groups18, 256, kMiB));
    });
    return list;
}

// Whether DIR keeps a hole: a 1 GiB file of one written byte takes almost no space.
bool keepsHoles(const std::string& dir)
{
    const std::string probe = dir + "/.sparse-probe";
    bool sparse = false;
    if (const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        fd >= 0) {
        struct stat st {};
        sparse = ::pwrite(fd, "x", 1, (1ll << 30) - 1) == 1 && ::fsync(fd) == 0
                 && ::fstat(fd, &st) == 0 && uint64_t(st.st_blocks) * 512 < kMiB;
        ::close(fd);
    }
    ::unlink(probe.c_str());
    return sparse;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_attacks DIR [--reduced]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool reduced = argc > 2 && std::strcmp(argv[2], "--reduced") == 0;
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_attacks: cannot create %s: %s\n", dir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const bool holes = keepsHoles(dir);
    for (const Crafted& file : craftedFiles(reduced)) {
        const std::string path = dir + "/" + file.name;
        if (file.sparse && !holes) {
            std::printf("%-42s left out: %s keeps no holes (a sparse file would fill the disk)\n",
                        file.name.c_str(), dir.c_str());
            continue;
        }
        file.write(path);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            std::fprintf(stderr, "make_attacks: %s was not written\n", path.c_str());
            return 1;
        }
        std::printf("%-42s %14lld bytes, %10lld on disk\n", file.name.c_str(),
                    (long long)st.st_size, (long long)st.st_blocks * 512);
    }
    return 0;
}
