// make_attacks DIR [--reduced]: writes the crafted files of the extraction benchmarks into DIR.
// Full scale by default; --reduced writes the variants small enough to finish before extraction
// bounded its work (their sizes are in the names).

#include "tests/fixtures/AttackFixtures.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace fixture;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_attacks DIR [--reduced]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool reduced = argc > 2 && std::strcmp(argv[2], "--reduced") == 0;
    auto path = [&dir](const char* name) { return dir + "/" + name; };
    if (reduced) {
        writeFile(path("1-repeated-png-20.ico"), attack::repeatedBrokenPng(20, 4096).bytes);
        writeFile(path("2-shared-png-10.dll"), attack::groupsSharingPng(10, 4096).bytes);
        writeFile(path("3-many-entries-100.dll"), attack::groupsOfManyEntries(100, 65535).bytes);
        attack::writeSparseRepeatedPng(path("4-sparse-png-10.dll"), 4ull << 30, 10, 64ull << 20);
        writeFile(path("5-long-names-4096.dll"), attack::groupsSharingLongName(4096, 65535).bytes);
    } else {
        writeFile(path("1-repeated-png.ico"), attack::repeatedBrokenPng(65535, 4096).bytes);
        writeFile(path("2-shared-png.dll"), attack::groupsSharingPng(65535, 4096).bytes);
        writeFile(path("3-many-entries.dll"), attack::groupsOfManyEntries(65535, 65535).bytes);
        attack::writeSparseRepeatedPng(path("4-sparse-png.dll"), 4ull << 30, 100, 64ull << 20);
        writeFile(path("5-long-names.dll"), attack::groupsSharingLongName(65535, 65535).bytes);
        writeFile(path("6-ne-groups.exe"), attack::neManyGroups(1'050'000).bytes);
    }
    return 0;
}
