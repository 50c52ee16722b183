// bench_extract: how fast ExtractIconExA counts and extracts the icons of generated files, how
// much of a huge file it reads, how much memory it takes, and how long the command-line tool
// runs. Prints each figure beside its target; asserts nothing.
//
//   (a) a PE file of 1,000 groups, each 16, 32 and 48 px 32-bit DIBs and a 256 px PNG
//   (b) a PE file whose groups hold only a 256 px PNG (every icon decoded and scaled), beside the
//       same PNGs through Qt's reader and smooth scaling
//   (c) a 1 GiB sparse PE file with three icons near its end: time and bytes read
//   (d) the floor: reading file (a) whole with plain read()
//   (e) glyphbrowser-extract on file (a), as a whole process
//   (f) glyphbrowser-extract on each crafted file of make_attacks in each mode (listing, --images,
//       --ico DIR, --thumbnail 256): wall time, peak memory, how it ended and what it wrote, each
//       run in a child process killed past a time limit (20 s), limited to 4 GiB of address
//       space and killed past 2 GiB written
//
// bench_extract [--attacks] [--reduced] [--limit SECONDS]: --attacks runs (f) alone, --reduced
// takes make_attacks' reduced files, --limit sets (f)'s time limit.

#include "platform/shell/ShellIcons.h"
#include "tests/support/bench/CraftedFiles.h"
#include "tests/support/bench/LimitedChild.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Median wall time of `runs` calls of `work`, in seconds.
double medianSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The process's CPU time, all threads (Qt spreads large conversions and scalings over a pool).
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Median CPU time of the process over `runs` calls of `work`, in seconds: what a comparison of
// two ways of doing the same work on a busy machine rests on (other programs inflate wall time,
// and not evenly).
double medianCpuSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = processCpuSeconds();
        work();
        times.push_back(processCpuSeconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string duration(double seconds)
{
    char text[64];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f µs", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string mebibytes(double bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

// `text` padded with blanks to `width` characters (UTF-8: "µs" is two bytes, one character).
std::string padded(const std::string& text, size_t width)
{
    const size_t chars = size_t(std::count_if(text.begin(), text.end(),
                                              [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
    return text + std::string(width > chars ? width - chars : 0, ' ');
}

// One line of the report: what, the figure, and the target with whether it is met.
void row(const std::string& what, const std::string& figure, const std::string& target = {},
         std::optional<bool> met = std::nullopt)
{
    std::string line = "    " + padded(what, 35) + figure;
    if (!target.empty())
        line = padded(line, 4 + 35 + 22) + "target " + padded(target, 11)
               + (met ? (*met ? "met" : "MISSED") : "");
    std::printf("%s\n", line.c_str());
}

// A field of a /proc/self file ("VmHWM:", "rchar:"), as its number; nullopt when unreadable.
std::optional<long long> procField(const char* file, const std::string& name)
{
    std::ifstream in(file);
    std::string key;
    long long value = 0;
    while (in >> key) {
        if (key == name && in >> value)
            return value;
        in.ignore(1 << 20, '\n');
    }
    return std::nullopt;
}

// Starts the process's peak resident size (VmHWM) afresh, as `echo 5 > clear_refs` does.
bool resetPeakMemory()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5\n";
    out.flush();
    return bool(out);
}

// The pixels of a picture: a gradient tinted by `seed`, opaque but for a soft diagonal corner.
fixture::Pixels picture(int size, int seed)
{
    fixture::Pixels p = fixture::Pixels::filled(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t alpha =
                x + y < size / 4 ? uint32_t(255 * (x + y) / (size / 4 + 1)) : 255;
            const uint32_t r = uint32_t((x * 255 / size + seed * 37) & 0xFF);
            const uint32_t g = uint32_t((y * 255 / size + seed * 11) & 0xFF);
            const uint32_t b = uint32_t(((x ^ y) * 4 + seed) & 0xFF);
            p.set(x, y, alpha << 24 | r << 16 | g << 8 | b);
        }
    return p;
}

fixture::Image dib32(int size, int seed)
{
    fixture::Image image;
    image.pixels = picture(size, seed);
    return image;
}

fixture::Image png(int size, int seed)
{
    fixture::Image image = dib32(size, seed);
    image.png = true;
    return image;
}

std::vector<fixture::Group> groups(int count, bool pngOnly)
{
    std::vector<fixture::Group> out;
    for (int k = 0; k < count; ++k) {
        fixture::Group g;
        g.name = uint16_t(k + 1);
        if (!pngOnly)
            g.images = {dib32(16, k), dib32(32, k), dib32(48, k)};
        g.images.push_back(png(256, k));
        out.push_back(std::move(g));
    }
    return out;
}

// The reference for (b): the same PNGs through Qt's reader and smooth scaling to 32 and 16 px
// (what the window did before the extraction layer had its own codec), per icon.
double benchQtReference(int count)
{
    std::vector<QByteArray> pngs;
    for (int k = 0; k < count; ++k) {
        const std::vector<uint8_t> bytes = fixture::encodeImage(png(256, k));
        pngs.emplace_back(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    uint32_t sink = 0;
    const auto all = [&] {
        for (const QByteArray& bytes : pngs) {
            const QImage image =
                QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int side : {32, 16})
                sink += image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .pixel(side / 2, side / 2);
        }
    };
    const double seconds = medianSeconds(3, all);
    const double cpu = medianCpuSeconds(11, all);
    row("same PNGs through Qt, per icon",
        duration(seconds / count) + " (CPU " + duration(cpu / count) + ")");
    [[maybe_unused]] volatile uint32_t kept = sink; // the work must not be optimised away
    return cpu / count;
}

long long fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

long long allocatedBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_blocks * 512 : -1;
}

UINT countQuery(const std::string& path)
{
    return ExtractIconExA(path.c_str(), -1, nullptr, nullptr, 0);
}

// Extracts `n` icons at both sizes and destroys them; returns how many the call extracted, and in
// `shown` how many of them show an image (the files' images are opaque in their middle; an icon
// past the file's work budget is blank).
UINT extractAll(const std::string& path, UINT n, double* extractSeconds = nullptr,
                double* destroySeconds = nullptr, UINT* shown = nullptr)
{
    std::vector<HICON> large(n), small(n);
    const auto start = Clock::now();
    const UINT got = n ? ExtractIconExA(path.c_str(), 0, large.data(), small.data(), n) : 0;
    const auto extracted = Clock::now();
    if (shown) {
        *shown = 0;
        for (UINT k = 0; k < n; ++k)
            *shown += qAlpha(glyph::iconColorImage(large[k]).pixel(16, 16)) == 255 ? 1 : 0;
    }
    for (UINT k = 0; k < n; ++k) {
        DestroyIcon(large[k]);
        DestroyIcon(small[k]);
    }
    if (extractSeconds)
        *extractSeconds = std::chrono::duration<double>(extracted - start).count();
    if (destroySeconds)
        *destroySeconds = std::chrono::duration<double>(Clock::now() - extracted).count();
    return got;
}

// Count query and full extraction of one file: count per call, extraction per call and icon.
// countLimit: the count query's target, if it has one.
void benchExtraction(const std::string& path, int countRuns, int extractRuns,
                     std::optional<double> countLimit, double perIconLimit,
                     const std::string& perIconTarget)
{
    countQuery(path); // warm-up
    const UINT n = countQuery(path);
    const double count = medianSeconds(countRuns, [&] { countQuery(path); });
    std::vector<double> extract, destroy;
    UINT got = 0, shown = 0;
    for (int i = 0; i < extractRuns; ++i) {
        double e = 0, d = 0;
        got = extractAll(path, n, &e, &d, &shown);
        extract.push_back(e);
        destroy.push_back(d);
    }
    std::sort(extract.begin(), extract.end());
    std::sort(destroy.begin(), destroy.end());
    const double e = extract.empty() ? 0 : extract[extract.size() / 2];
    const double d = destroy.empty() ? 0 : destroy[destroy.size() / 2];

    row("icons counted / extracted / shown",
        std::to_string(n) + " / " + std::to_string(got) + " / " + std::to_string(shown));
    if (countLimit)
        row("count query, per call", duration(count), "< " + duration(*countLimit),
            count < *countLimit);
    else
        row("count query, per call", duration(count));
    row("extraction (both sizes), per call", duration(e));
    if (n) {
        row("extraction, per icon", duration(e / n), perIconTarget, e / n < perIconLimit);
        row("DestroyIcon x 2, per icon", duration(d / n));
    }
}

void benchHugeSparse(const std::string& path)
{
    row("file size / allocated on disk",
        mebibytes(double(fileSize(path))) + " / " + mebibytes(double(allocatedBytes(path))));
    // The cost of reading /proc/self/io itself, taken off the figure below.
    const auto io0 = procField("/proc/self/io", "rchar:");
    const auto io1 = procField("/proc/self/io", "rchar:");
    UINT n = 0, got = 0, shown = 0;
    const auto before = procField("/proc/self/io", "rchar:");
    const auto start = Clock::now();
    n = countQuery(path);
    got = extractAll(path, n, nullptr, nullptr, &shown);
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = procField("/proc/self/io", "rchar:");
    const double median = medianSeconds(5, [&] { extractAll(path, countQuery(path)); });

    row("icons counted / extracted / shown",
        std::to_string(n) + " / " + std::to_string(got) + " / " + std::to_string(shown));
    row("count + extraction (median of 5)", duration(median), "< 5 ms", median < 5e-3);
    row("count + extraction (first run)", duration(first));
    if (io0 && io1 && before && after) {
        const long long read = (*after - *before) - (*io1 - *io0);
        row("bytes read (rchar)", std::to_string(read) + " B", "< 1 MiB", read < (1 << 20));
    } else {
        row("bytes read (rchar)", "n/a: /proc/self/io unreadable");
    }
}

void benchPlainRead(const std::string& path, long long fileBytes)
{
    std::vector<char> buffer(static_cast<size_t>(fileBytes));
    const double t = medianSeconds(5, [&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::close(fd);
    });
    row("read() of the whole file", duration(t));
    row("throughput", mebibytes(double(fileBytes) / t) + "/s");
}

#ifdef GLYPH_EXTRACT_TOOL
// The environment for the tool: ours, on the offscreen platform unless told otherwise.
std::vector<std::string> toolEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    if (!std::getenv("QT_QPA_PLATFORM"))
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

// Runs argv with its output discarded; returns its wait status, and its resource use in `usage`.
int runQuiet(char* const argv[], std::vector<std::string>& env, rusage* usage = nullptr)
{
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    rusage ignored{};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0)
        ::wait4(pid, &status, 0, usage ? usage : &ignored);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// What one run of the tool on a crafted file is judged by.
constexpr double kTargetSeconds = 0.5;
constexpr double kTargetPeak = 256.0 * 1024 * 1024;

// The bytes of the files under `dir`, hidden ones (a killed run's staged files) included.
uint64_t bytesUnder(const std::string& dir)
{
    uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
        if (entry.is_regular_file(error))
            total += entry.file_size(error);
    return total;
}

// One line of section (f): the mode, its time and peak beside the targets, how it ended.
void attackRow(const std::string& mode, const bench::ChildRun& run,
               const bench::ChildLimits& limits, const std::string& extra)
{
    const bool timeMet = !run.killedForTime && run.seconds < kTargetSeconds;
    const bool peakMet = double(run.peakBytes) < kTargetPeak;
    const std::string time =
        run.killedForTime ? "> " + duration(limits.seconds) : duration(run.seconds);
    std::printf("    %s%s %-6s  %s %-6s  %s%s\n", padded(mode, 18).c_str(),
                padded(time, 10).c_str(), timeMet ? "met" : "MISSED",
                padded(mebibytes(double(run.peakBytes)), 12).c_str(), peakMet ? "met" : "MISSED",
                bench::outcome(run, limits).c_str(), extra.c_str());
}

// Section (f): the tool on each crafted file in each mode, once, in a child process under
// `limits`; the file is removed after its runs.
void benchAttacks(const std::string& dir, bool reduced, const bench::ChildLimits& limits)
{
    if (!bench::makeCraftedFiles(GLYPH_MAKE_ATTACKS, dir, reduced)) {
        row("make_attacks failed", "");
        return;
    }
    std::printf(
        "    each run killed past %g s or %g GiB written, limited to %g GiB of address space; "
        "targets < 0.5 s and < 256 MiB\n",
        limits.seconds, double(limits.written) / (1 << 30),
        double(limits.addressSpace) / (1 << 30));
    const auto env = toolEnvironment();
    // A child's peak (ru_maxrss) starts at what it took over from this process at the fork, which
    // the kernel carries over the exec: the floor, measured through the same launcher.
    const bench::ChildRun floor = bench::runLimited({"/bin/true"}, env, limits);
    row("floor: /bin/true's peak", mebibytes(double(floor.peakBytes)));
    std::printf("    %s%s %-6s  %s %-6s  %s\n", padded("mode", 18).c_str(),
                padded("time", 10).c_str(), "", padded("peak", 12).c_str(), "", "outcome");

    const std::string tool = GLYPH_EXTRACT_TOOL;
    for (const bench::CraftedFile& file : bench::craftedFiles(dir)) {
        std::printf("  %s\n", bench::describe(file).c_str());
        attackRow("listing", bench::runLimited({tool, file.path}, env, limits), limits, "");
        attackRow("--images", bench::runLimited({tool, "--images", file.path}, env, limits), limits,
                  "");
        for (const bool thumbnail : {false, true}) {
            // A fresh folder for the output, removed after the run with what it holds.
            const QTemporaryDir folder(QString::fromStdString(dir + "/.out-XXXXXX"));
            if (!folder.isValid()) {
                row("  cannot create an output folder", "");
                continue;
            }
            const std::string out = folder.path().toStdString();
            const auto argv = thumbnail ? std::vector<std::string>{tool, "--thumbnail", "256",
                                                                   file.path, out + "/t.png"}
                                        : std::vector<std::string>{tool, "--ico", out, file.path};
            const bench::ChildRun run = bench::runLimited(argv, env, limits);
            attackRow(thumbnail ? "--thumbnail 256" : "--ico DIR", run, limits,
                      ", wrote " + std::to_string(bytesUnder(out)) + " B");
        }
        ::unlink(file.path.c_str());
    }
}

void benchTool(const std::string& path)
{
    auto env = toolEnvironment();
    std::string tool = GLYPH_EXTRACT_TOOL;
    std::string file = path;
    char* argv[] = {tool.data(), file.data(), nullptr};

    int lastStatus = -1;
    auto runOnce = [&] { lastStatus = runQuiet(argv, env); };
    runOnce(); // warm-up
    const double t = medianSeconds(10, runOnce);
    row("tool: " + std::string(std::strrchr(GLYPH_EXTRACT_TOOL, '/') + 1) + " FILE", duration(t),
        "< 10 ms", t < 10e-3);
    if (!WIFEXITED(lastStatus) || WEXITSTATUS(lastStatus) != 0)
        row("tool exit status", std::to_string(lastStatus) + " (not 0)");

    // The floor: starting any process on this machine, and one that loads QtCore and QtGui.
    std::string trueProgram = "/bin/true";
    char* trueArgv[] = {trueProgram.data(), nullptr};
    const double floor = medianSeconds(10, [&] { runQuiet(trueArgv, env); });
    row("floor: /bin/true", duration(floor));
    std::string help = "--help";
    argv[1] = help.data();
    const double helpTime = medianSeconds(10, runOnce);
    row("floor: the tool's --help", duration(helpTime));
}
#endif

void sectionF(const std::string& dir, bool reduced, const bench::ChildLimits& limits)
{
    std::printf(
        "\n(f) the command-line tool on each crafted file of make_attacks%s, each mode once\n",
        reduced ? " (reduced)" : "");
#ifdef GLYPH_EXTRACT_TOOL
    benchAttacks(dir, reduced, limits);
#else
    (void)dir;
    (void)reduced;
    (void)limits;
    row("skipped: no glyphbrowser-extract target", "");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool attacksOnly = false, reduced = false;
    bench::ChildLimits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--attacks")
            attacksOnly = true;
        else if (arg == "--reduced")
            reduced = true;
        else if (arg == "--limit" && i + 1 < argc && std::atof(argv[i + 1]) > 0)
            limits.seconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: bench_extract [--attacks] [--reduced] [--limit SECONDS]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_extract: cannot create a temporary directory\n");
        return 1;
    }
    if (attacksOnly) {
        sectionF(dir.path().toStdString(), reduced, limits);
        return 0;
    }
    const std::string fileA = dir.filePath("many-groups.dll").toStdString();
    const std::string fileB = dir.filePath("png-only.dll").toStdString();
    const std::string fileC = dir.filePath("huge-sparse.exe").toStdString();
    // (b) as many PNG-only icons as one file's work budget decodes and scales.
    constexpr int groupsA = 1000, groupsB = 50;

    std::printf("bench_extract: generating files in %s ...\n",
                dir.path().toLocal8Bit().constData());
    fixture::writeFile(fileA, fixture::buildPe(groups(groupsA, false)).bytes);
    fixture::writeFile(fileB, fixture::buildPe(groups(groupsB, true)).bytes);
    {
        fixture::PeOptions options;
        options.paddingBeforeResources = (uint64_t(1) << 30) - 0x400 - (256 << 10);
        fixture::writePeSparse(fileC, groups(3, false), options);
    }
    ::malloc_trim(0); // give the builders' memory back before the peak is measured

    const double bytesA = double(fileSize(fileA));
    const auto rssBefore = procField("/proc/self/status", "VmRSS:");
    const bool peakReset = resetPeakMemory();

    std::printf("\n(a) PE, %d groups of 16, 32, 48 px 32-bit DIBs and a 256 px PNG, %s\n", groupsA,
                mebibytes(bytesA).c_str());
    benchExtraction(fileA, 21, 5, 1e-3, 50e-6, "< 50 µs");
    const auto peak = procField("/proc/self/status", "VmHWM:");
    if (peak) {
        row("peak memory (VmHWM)", mebibytes(double(*peak) * 1024), "< 64 MiB",
            *peak * 1024 < (64ll << 20));
        if (rssBefore)
            row("  of which resident before (a)", mebibytes(double(*rssBefore) * 1024));
        if (!peakReset)
            row("  (peak not reset: includes building the files)", "");
    } else {
        row("peak memory (VmHWM)", "n/a");
    }

    std::printf("\n(b) PE, %d groups of one 256 px PNG each (decoded and scaled), %s\n", groupsB,
                mebibytes(double(fileSize(fileB))).c_str());
    benchExtraction(fileB, 21, 3, std::nullopt, 3e-3, "< 3 ms");
    const double ours = medianCpuSeconds(11, [&] { extractAll(fileB, UINT(groupsB)); }) / groupsB;
    row("  the same in CPU time, per icon", duration(ours));
    const double qt = benchQtReference(groupsB);
    if (qt > 0) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f x", ours / qt);
        row("per icon in CPU, ours / Qt's", ratio, "<= 0.5 x", ours / qt <= 0.5);
    }

    std::printf("\n(c) 1 GiB sparse PE, three icons near its end\n");
    benchHugeSparse(fileC);

    std::printf("\n(d) floor: plain read() of file (a), %s\n", mebibytes(bytesA).c_str());
    benchPlainRead(fileA, fileSize(fileA));

    std::printf("\n(e) the command-line tool on file (a), whole process (median of 10)\n");
#ifdef GLYPH_EXTRACT_TOOL
    benchTool(fileA);
#else
    row("skipped: no glyphbrowser-extract target", "");
#endif

    sectionF(dir.path().toStdString(), reduced, limits);
    std::printf("\nTimes are medians over a warm page cache; nothing is asserted.\n");
    return 0;
}
