#pragma once
// The crafted files of make_attacks as the benchmarks meet them: written into a folder, then
// listed in their numbered order with their sizes.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct CraftedFile {
    std::string name; // "7-iccp-64mib-100-ranges.dll"
    std::string path;
    uint64_t size = 0;   // apparent size
    uint64_t onDisk = 0; // blocks allocated (a sparse file takes far less than its size)
};

// Runs make_attacks (its path) into `dir`, at full scale or reduced; false when it fails.
bool makeCraftedFiles(const std::string& makeAttacks, const std::string& dir, bool reduced);

// The files of `dir` ordered by the number their names start with.
std::vector<CraftedFile> craftedFiles(const std::string& dir);

// "NAME (78.8 kB; 80.0 kB on disk)".
std::string describe(const CraftedFile& file);

} // namespace bench
