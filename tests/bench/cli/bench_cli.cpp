// bench_cli: glyphbrowser-extract as users and scripts run it, timed as whole processes (start-up
// included) in one run beside the tools it stands in for. Prints each figure (wall time, and the
// CPU time, which a busy machine does not inflate) and its ratio beside the target; asserts
// nothing.
//
//   (a) listing a PE file of 184 groups, against `wrestool -l` and against /bin/true
//   (b) writing every icon of that file as PNG (--png), against `wrestool -x` + `icotool -x`
//   (c) the count of a 100 MB file holding one icon near its end, against `cat FILE > /dev/null`
//   (d) writing every group of the 184-group file as an icon file (--ico), against
//       `wrestool -x --type=14` into a folder; and whether both wrote the same bytes
//   (e) a 256 px thumbnail of a program file whose first icon is a 256 px PNG (--thumbnail 256),
//       per file, beside the desktops' thumbnail services making the same thumbnail of the same
//       files through this program's installed thumbnailer (GNOME's thumbnail factory, Xfce's
//       tumbler), each timed per file by service_thumbnails.py
//   (f) listing a tree of 1,000 program files of mixed kinds and sizes (the fixture builder's
//       ProgramTree) with -r, against `wrestool -l` run over each file (one process per file, as
//       `find -exec wrestool -l {} \;` does) and, for scale, one `wrestool -l` given every file
//
// wrestool and icotool come from icoutils (tests/bench/cli/setup.sh installs it); without them
// the comparisons with them are left out and the line says how to install it.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/ProgramTree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

// A process's wall time and the CPU time (user and system) of it and its children, in seconds.
// On a busy machine the wall time waits for the processor as well; the CPU time does not.
struct Times {
    double wall = 0, cpu = 0;
};

// Runs `argv` (looked up in PATH) with standard output to `out` and standard error to /dev/null;
// its times, or nullopt when it cannot be started or does not exit 0.
std::optional<Times> timeProcess(const std::vector<std::string>& argv,
                                 const char* out = "/dev/null")
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = -1;
    struct rusage usage {};
    const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    if (started)
        ::wait4(pid, &status, 0, &usage);
    Times times;
    times.wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    times.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    posix_spawn_file_actions_destroy(&actions);
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return times;
}

// The medians of `runs` runs, after one unmeasured run that warms the page cache.
std::optional<Times> median(int runs, const std::vector<std::string>& argv)
{
    if (!timeProcess(argv))
        return std::nullopt;
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto t = timeProcess(argv);
        if (!t)
            return std::nullopt;
        wall.push_back(t->wall);
        cpu.push_back(t->cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return Times{wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

bool inPath(const char* program)
{
    return timeProcess({"sh", "-c", std::string("command -v ") + program}).has_value();
}

std::string ms(std::optional<Times> times)
{
    if (!times)
        return "failed";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f ms (CPU %.2f ms)", times->wall * 1e3, times->cpu * 1e3);
    return text;
}

void ratio(const char* what, std::optional<Times> ours, std::optional<Times> theirs,
           const char* target)
{
    if (!ours || !theirs) {
        std::printf("  %-50s  (a run failed)\n", what);
        return;
    }
    std::printf("  %-50s  %7.3f x  (CPU %.3f x)  %s\n", what, ours->wall / theirs->wall,
                theirs->cpu > 0 ? ours->cpu / theirs->cpu : 0.0, target);
}

// A 256 px PNG icon with a soft edge: a disc of a diagonal gradient whose alpha falls off over its
// last few pixels.
fixture::Image softIcon(int seed)
{
    constexpr int kSize = 256;
    fixture::Image image;
    image.png = true;
    image.pixels = fixture::Pixels::filled(kSize, kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double r = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0);
            const int alpha = std::clamp(int((120 - r) * 64), 0, 255);
            image.pixels.set(x, y,
                             uint32_t(alpha) << 24 | uint32_t((x + seed) & 0xFF) << 16
                                 | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) / 2 & 0xFF));
        }
    return image;
}

// The service's median seconds per file as service_thumbnails.py prints it, run under `prefix`
// (a shell command line the script's own line is appended to); nullopt when it fails.
std::optional<double> serviceSeconds(const std::string& prefix, const std::string& service,
                                     const std::vector<std::string>& files)
{
    // The system's Python, which has the GObject bindings (not one a user put first in PATH).
    std::string command = prefix + " /usr/bin/python3 " + GLYPH_SERVICE_SCRIPT + " " + service;
    for (const std::string& f : files)
        command += " '" + f + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (!read || status != 0)
        return std::nullopt;
    return std::atof(line);
}

fixture::Image picture(int size, int seed)
{
    fixture::Image image;
    image.pixels = fixture::Pixels::filled(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels.set(x, y,
                             0xFF000000u | uint32_t((x * 255 / size + seed * 37) & 0xFF) << 16
                                 | uint32_t((y * 255 / size + seed * 11) & 0xFF) << 8
                                 | uint32_t(((x ^ y) * 4 + seed) & 0xFF));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // `bench_cli DIR` keeps its input files in DIR (an existing folder) for profiling by hand.
    char base[] = "/tmp/bench_cli.XXXXXX";
    const bool keep = argc > 1;
    if (!keep && !::mkdtemp(base)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = keep ? argv[1] : base;
    const std::string tool = GLYPH_EXTRACT_TOOL;
    const bool icoutils = inPath("wrestool") && inPath("icotool");

    // (a), (b): 184 groups of 16, 32 and 48 px 32-bit images.
    std::vector<fixture::Group> groups;
    for (int k = 0; k < 184; ++k) {
        fixture::Group g;
        g.name = uint16_t(k + 1);
        g.images = {picture(16, k), picture(32, k), picture(48, k)};
        groups.push_back(std::move(g));
    }
    const std::string many = dir + "/groups184.dll";
    fixture::writeFile(many, fixture::buildPe(groups).bytes);
    // (c): one icon after 100 MB of other bytes, written out (not a sparse file).
    fixture::PeOptions far;
    far.paddingBeforeResources = 100ull << 20;
    const std::string huge = dir + "/huge100mb.exe";
    fixture::writeFile(huge, fixture::buildPe({groups.front()}, far).bytes);

    std::printf("bench_cli: whole processes, median of several runs (%s)\n", tool.c_str());
    if (!icoutils)
        std::printf("  wrestool/icotool not found: run tests/bench/cli/setup.sh (apt-get install "
                    "icoutils) for the comparisons with them\n");

    const auto list = median(30, {tool, many});
    const auto trueRun = median(30, {"/bin/true"});
    std::printf("(a) list 184 groups: glyphbrowser-extract %s, /bin/true %s", ms(list).c_str(),
                ms(trueRun).c_str());
    std::optional<Times> wrestoolList;
    if (icoutils) {
        wrestoolList = median(30, {"wrestool", "-l", many});
        std::printf(", wrestool -l %s", ms(wrestoolList).c_str());
    }
    std::printf("\n");
    if (icoutils)
        ratio("glyphbrowser-extract / wrestool -l", list, wrestoolList, "(target <= 0.25 x)");
    ratio("glyphbrowser-extract / /bin/true", list, trueRun, "");

    const std::string pngDir = dir + "/png", icoDir = dir + "/ico", icoPngDir = dir + "/icopng";
    ::mkdir(icoDir.c_str(), 0755);
    ::mkdir(icoPngDir.c_str(), 0755);
    const auto pngs = median(10, {tool, "--png", pngDir, many});
    std::printf("(b) every icon as PNG: glyphbrowser-extract --png %s", ms(pngs).c_str());
    if (icoutils) {
        const auto both = median(10, {"sh", "-c",
                                      "wrestool -x -t 14 -o \"$1\" \"$0\" && "
                                      "icotool -x -o \"$2\" \"$1\"/*.ico",
                                      many, icoDir, icoPngDir});
        std::printf(", wrestool -x + icotool -x %s\n", ms(both).c_str());
        ratio("glyphbrowser-extract --png / (wrestool + icotool)", pngs, both,
              "(target <= 0.05 x)");
    } else {
        std::printf("\n");
    }

    const auto count = median(10, {tool, huge});
    const auto cat = median(10, {"cat", huge});
    std::printf(
        "(c) 100 MB file, one icon at its end: glyphbrowser-extract %s, cat FILE > /dev/null %s\n",
        ms(count).c_str(), ms(cat).c_str());
    ratio("glyphbrowser-extract / cat", count, cat, "(target <= 0.3 x)");

    const std::string oursDir = dir + "/ours", theirsDir = dir + "/wrestool";
    ::mkdir(theirsDir.c_str(), 0755);
    const auto icos = median(10, {tool, "--ico", oursDir, many});
    std::printf("(d) every group as an icon file: glyphbrowser-extract --ico %s", ms(icos).c_str());
    if (icoutils) {
        const auto wrestool = median(10, {"wrestool", "-x", "--type=14", "-o", theirsDir, many});
        std::printf(", wrestool -x --type=14 %s\n", ms(wrestool).c_str());
        ratio("glyphbrowser-extract --ico / wrestool -x", icos, wrestool, "(target <= 0.1 x)");
        // wrestool names its files FILE_14_ID.ico (the groups' IDs are 1 to 184, as our K) and
        // writes 16 bytes per image past the last image (whatever its buffer held): compare its
        // files up to our files' end.
        const char* compare =
            "n=$(stat -c %s \"$0\") && [ \"$(stat -c %s \"$1\")\" -ge \"$n\" ] && "
            "cmp -s -n \"$n\" \"$0\" \"$1\"";
        int same = 0;
        for (int k = 1; k <= 184; ++k)
            same += timeProcess({"sh", "-c", compare, oursDir + "/" + std::to_string(k) + ".ico",
                                 theirsDir + "/groups184.dll_14_" + std::to_string(k) + ".ico"})
                        .has_value();
        std::printf("  files equal to wrestool's up to their end: %d of 184\n", same);
    } else {
        std::printf("\n");
    }

    // (e): 21 program files (the first warms each service and is left out of its median), each
    // holding one icon of one 256 px PNG. The services hand such files to this program's
    // thumbnailer, installed here into a tree of their own; their figures are what a file manager
    // waits for. (GNOME's own loader for icon files refuses PNG-compressed icons outright, so an
    // icon file would not compare like with like.)
    std::vector<std::string> programs;
    for (int k = 0; k < 21; ++k) {
        programs.push_back(dir + "/soft" + std::to_string(k) + ".dll");
        fixture::Group group;
        group.name = uint16_t(1);
        group.images = {softIcon(k)};
        fixture::writeFile(programs.back(), fixture::buildPe({group}).bytes);
    }
    std::vector<double> perFile;
    for (size_t k = 0; k < programs.size(); ++k) {
        const std::string out = dir + "/thumb" + std::to_string(k) + ".png";
        ::unlink(out.c_str());
        if (const auto t = timeProcess({tool, "--thumbnail", "256", programs[k], out}); t && k > 0)
            perFile.push_back(t->wall);
    }
    auto shown = [](std::optional<double> seconds) {
        char text[40] = "failed";
        if (seconds)
            std::snprintf(text, sizeof text, "%.2f ms", *seconds * 1e3);
        return std::string(text);
    };
    std::sort(perFile.begin(), perFile.end());
    std::printf(
        "(e) a 256 px thumbnail of a program file whose first icon is a 256 px PNG, per file:"
        "\n  glyphbrowser-extract --thumbnail 256       %s\n",
        shown(perFile.empty() ? std::nullopt : std::optional<double>(perFile[perFile.size() / 2]))
            .c_str());
    // The install tree the services find the thumbnailer in, and a home of their own (a fresh
    // cache, so that nothing is skipped as already made).
    const std::string root = dir + "/root";
    const bool installed =
        timeProcess({"sh", "-c", "DESTDIR=\"$0\" cmake --install \"$1\" --prefix /usr", root,
                     GLYPH_BUILD_DIR})
            .has_value();
    const std::string env = "HOME='" + dir + "/home' XDG_CACHE_HOME='" + dir
                            + "/home/.cache' XDG_DATA_DIRS='" + root
                            + "/usr/share:/usr/share' PATH='" + root + "/usr/bin:/usr/bin:/bin' ";
    std::optional<double> gnome, xfce;
    if (installed && ::geteuid() == 0) {
        // The factory runs thumbnailers in a sandbox that sees /usr alone: a private mount
        // namespace lays the install tree over /usr for this run only.
        gnome =
            serviceSeconds(env
                               + "unshare --mount --propagation private sh -c 'mount -t overlay "
                                 "overlay -o lowerdir=\"$0\"/usr:/usr /usr && exec \"$@\"' '"
                               + root + "'",
                           "gnome", programs);
    }
    if (installed)
        xfce = serviceSeconds(env + "dbus-run-session -- sh -c '" + GLYPH_TUMBLERD
                                  + " >/dev/null 2>&1 & sleep 1; exec \"$0\" \"$@\"'",
                              "xfce", programs);
    std::printf("  GNOME thumbnail factory (per file)        %s\n",
                ::geteuid() == 0 ? shown(gnome).c_str()
                                 : "skipped (laying the tree over /usr needs root)");
    std::printf("  Xfce tumbler (Queue to Ready, per file)   %s\n", shown(xfce).c_str());

    // (f): the tree, read from a warm page cache (median() runs each command once unmeasured).
    const std::string tree = dir + "/tree";
    ::mkdir(tree.c_str(), 0755);
    const fixture::ProgramTree written = fixture::writeProgramTree(tree, 1000);
    std::printf("(f) -r over a tree of %zu files (%zu with icons, %zu icons, %.1f MB):\n",
                written.files, written.filesWithIcons, written.icons, double(written.bytes) / 1e6);
    const auto recursive = median(10, {tool, "-r", tree});
    std::printf("  glyphbrowser-extract -r TREE            %s\n", ms(recursive).c_str());
    if (icoutils) {
        // find's status does not take the commands': wrestool fails on the icon and data files.
        const auto eachFile =
            median(3, {"find", tree, "-type", "f", "-exec", "wrestool", "-l", "{}", ";"});
        const auto oneProcess = median(10, {"sh", "-c",
                                            "find \"$0\" -type f -exec wrestool -l "
                                            "{} + || true",
                                            tree});
        std::printf("  wrestool -l over each file             %s\n", ms(eachFile).c_str());
        std::printf("  wrestool -l given every file at once   %s\n", ms(oneProcess).c_str());
        ratio("glyphbrowser-extract -r / wrestool -l each file", recursive, eachFile,
              "(target <= 0.05 x)");
        ratio("glyphbrowser-extract -r / one wrestool -l", recursive, oneProcess, "");
    }

    if (!keep)
        timeProcess({"rm", "-rf", dir});
    return 0;
}
