/*
 * Produces the benchmark input files by running a generator program as a limited child, then lists
 * a folder's files and formats an entry for display. The folder is all that the writing and the
 * listing share, so it has to be filled before it is listed.
 */
#include "tests/support/bench/CraftedFiles.h"

#include "tests/support/bench/LimitedChild.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace bench {

namespace {

std::string decimalSize(uint64_t bytes)
{
    // Units are decimal: 78,800 bytes become "78.8 kB", and a count below 1000 is printed whole.
    char text[32];
    if (bytes < 1000)
        std::snprintf(text, sizeof text, "%llu B", (unsigned long long)bytes);
    else if (bytes < 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f kB", double(bytes) / 1e3);
    else if (bytes < 1000ull * 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    return text;
}

} // namespace

bool makeCraftedFiles(const std::string& makeAttacks, const std::string& dir, bool reduced)
{
    std::vector<std::string> argv = {makeAttacks, dir};
    if (reduced)
        argv.emplace_back("--reduced");
    // Writing the full set takes some seconds and a few hundred MiB.
    const ChildLimits limits{.seconds = 300, .addressSpace = uint64_t(8) << 30};
    const ChildRun run = runLimited(argv, environmentWith({}), limits);
    // A child can still exit normally just as a limit is hit, so the kill flags are tested besides
    // the exit status, which has a meaning only when WIFEXITED holds.
    return run.started && !run.killedForTime && !run.killedForWrites && WIFEXITED(run.status)
           && WEXITSTATUS(run.status) == 0;
}

std::vector<CraftedFile> craftedFiles(const std::string& dir)
{
    std::vector<CraftedFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        if (name.empty() || name[0] == '.' || !entry.is_regular_file()
            || ::stat(entry.path().c_str(), &st) != 0)
            continue;
        // st_blocks counts units of 512 bytes, whatever the file system's own block size.
        files.push_back(
            {name, entry.path().string(), uint64_t(st.st_size), uint64_t(st.st_blocks) * 512});
    }
    const auto number = [](const CraftedFile& f) { return std::atoi(f.name.c_str()); };
    // Leading numbers are compared as numbers, so "7-" comes before "10-", which plain text order
    // would reverse; equal numbers fall back to the name.
    std::sort(files.begin(), files.end(), [&number](const CraftedFile& a, const CraftedFile& b) {
        return number(a) != number(b) ? number(a) < number(b) : a.name < b.name;
    });
    return files;
}

std::string describe(const CraftedFile& file)
{
    return file.name + " (" + decimalSize(file.size) + "; " + decimalSize(file.onDisk)
           + " on disk)";
}

} // namespace bench
