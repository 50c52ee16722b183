// bench_loader: how long the main window takes to load every icon of a 1,000-group file into its
// two views (image lists, items and the views' layout included), beside the extraction alone; and
// each step of walking a folder of executables with the Down key in the file list; and the live
// heap while the arrow keys switch between two files thousands of times.
// The shown load is also timed at screen scales 1 and 2 (QT_SCALE_FACTOR, each in a child process,
// `bench_loader --shown FILE`): at 2 the views draw the icons on screen from images rendered
// afresh for 64 and 32 pixels.
// With --attacks (see benchAttacks), the load of each crafted file of make_attacks instead, each
// in a child process of its own (`bench_loader --load FILE`) at screen scales 1 and 2.
// Prints figures and the target; asserts nothing. Runs on the offscreen platform unless told
// otherwise (-platform xcb).

#include "forms/main/Main.h"
#include "platform/shell/IconRenderer.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TStatusBar.h"
#include "tests/support/bench/CraftedFiles.h"
#include "tests/support/bench/LimitedChild.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

fixture::Image image(int size, uint32_t argb, bool png = false)
{
    fixture::Image i;
    i.pixels = fixture::Pixels::filled(size, size, argb);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x + y) % 5 == 0)
                i.pixels.set(x, y, argb ^ 0x00FFFFFFu);
    i.png = png;
    return i;
}

// `bench_loader --load FILE`: shows the main window, loads FILE into it (views laid out and
// painted) and prints the time taken.
int loadOne(const char* file)
{
    TForm1 form;
    form.show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    form.LoadIconsFromFile(QByteArray(file));
    QApplication::processEvents();
    form.ListView1->viewport()->repaint();
    form.ListView2->viewport()->repaint();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f ms, status \"%s\"\n", ms, form.StatusBar1->SimpleText().toUtf8().constData());
    return 0;
}

// The load as the user sees it: the views lay out and paint once the event loop runs again.
void loadShown(TForm1& form, const QByteArray& path)
{
    form.LoadIconsFromFile(path);
    QApplication::processEvents();
    form.ListView1->viewport()->repaint();
    form.ListView2->viewport()->repaint();
}

// `bench_loader --shown FILE`: the shown load of FILE at the screen's ratio, with what the
// sharper images cost.
int shownAtRatio(const char* file)
{
    TForm1 form;
    form.show();
    QApplication::processEvents();
    const QByteArray path(file);
    const double ms = medianMs(7, [&] { loadShown(form, path); });
    const auto renderer = form.sharperImages().lock();
    const glyph::WorkFigures work = renderer ? renderer->work() : glyph::WorkFigures{};
    // The first paint goes on with the load's work meter: its figures hold the load's work too.
    std::printf(
        "%8.2f ms  (ratio %.2g; per load: file opened again %d times; the load and its paint "
        "decoded %llu images, %.1f Mpixels, %.0f of %.0f million work units)\n",
        ms, form.ListView1->viewport()->devicePixelRatioF(), renderer ? renderer->openings() : 0,
        static_cast<unsigned long long>(work[glyph::Work::ImageDecoded]),
        double(work[glyph::Work::PixelDecoded]) / 1e6, double(work.used) / 1e6,
        double(work.budget) / 1e6);
    return 0;
}

// Runs `self --shown file` with QT_SCALE_FACTOR set to `scale`.
void shownInChild(const char* scale, const QByteArray& file)
{
    std::fflush(stdout);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_SCALE_FACTOR=", 16) != 0)
            env.emplace_back(*e);
    env.push_back(std::string("QT_SCALE_FACTOR=") + scale);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char shown[] = "--shown";
    std::string path = file.toStdString();
    char* childArgv[] = {self, shown, path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, childArgv, envp.data()) != 0) {
        std::printf("    cannot start %s\n", self);
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// `bench_loader --attacks [--reduced] [--limit SECONDS]`: the window's load of each crafted file
// of make_attacks (reduced: the variants that finish without work bounds), each in a child
// process `bench_loader --load FILE` at screen scale 1 and 2, under LimitedChild's limits (the
// time limit 20 s unless given): the child's wall time and peak memory beside the targets, how it
// ended, and the load's own time and status line as the child printed them.
int benchAttacks(int argc, char** argv)
{
    bool reduced = false;
    bench::ChildLimits limits;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reduced") == 0) {
            reduced = true;
        } else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc
                   && std::atof(argv[i + 1]) > 0) {
            limits.seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_loader --attacks [--reduced] [--limit SECONDS]\n");
            return 2;
        }
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    QTemporaryDir attackDir;
    const std::string dir = attackDir.path().toStdString();
    if (!attackDir.isValid() || !bench::makeCraftedFiles(GLYPH_MAKE_ATTACKS, dir, reduced)) {
        std::printf("bench_loader: make_attacks failed\n");
        return 1;
    }
    std::printf(
        "bench_loader: the main window's load of each crafted file%s, whole child process "
        "(targets < 0.5 s, < 256 MiB; killed past %g s, limited to %llu MiB of address space)\n",
        reduced ? " (reduced)" : "", limits.seconds,
        static_cast<unsigned long long>(limits.addressSpace >> 20));
    // A child's peak starts at what it took over from this process at the fork.
    const bench::ChildRun floor =
        bench::runLimited({"/bin/true"}, bench::environmentWith({}), limits);
    std::printf("    floor: /bin/true's peak %.1f MiB\n", double(floor.peakBytes) / (1 << 20));
    for (const bench::CraftedFile& file : bench::craftedFiles(dir)) {
        std::printf("  %s\n", bench::describe(file).c_str());
        for (const char* scale : {"1", "2"}) {
            const auto env = bench::environmentWith({std::string("QT_SCALE_FACTOR=") + scale});
            const bench::ChildRun run =
                bench::runLimited({self, "--load", file.path}, env, limits, true);
            const bool timeMet = !run.killedForTime && run.seconds < 0.5;
            const bool peakMet = double(run.peakBytes) < 256.0 * (1 << 20);
            std::string load = run.output.substr(0, run.output.find('\n'));
            char time[32];
            std::snprintf(time, sizeof time, run.killedForTime ? "> %g s" : "%.2f s",
                          run.killedForTime ? limits.seconds : run.seconds);
            std::printf("    scale %s  %10s %-6s  %8.1f MiB %-6s  %s%s%s\n", scale, time,
                        timeMet ? "met" : "MISSED", double(run.peakBytes) / (1 << 20),
                        peakMet ? "met" : "MISSED", bench::outcome(run, limits).c_str(),
                        load.empty() ? "" : "; load ", load.c_str());
            std::fflush(stdout);
        }
        ::unlink(file.path.c_str());
    }
    return 0;
}

// Switching between a file of 184 icons and one of 6 with the arrow keys in the file list, each
// change loaded, laid out and painted: the live heap (bytes malloc has handed out and not had
// back) after a warm-up and after 2,000 more changes, in MiB.
std::pair<double, double> heapWhileSwitching(TForm1& form)
{
    constexpr int WarmUp = 300, Changes = 2000;
    QTemporaryDir pairDir;
    const auto writePe = [&pairDir](const char* name, int groups, bool png, uint32_t seed) {
        std::vector<fixture::Group> list;
        for (int k = 0; k < groups; ++k) {
            const uint32_t colour =
                0xFF000000u | ((uint32_t(k) + seed) * 2654435761u >> 8 & 0xFFFFFFu);
            list.push_back(
                {uint16_t(k + 1), {image(16, colour), image(32, colour), image(48, colour)}});
            if (png)
                list.back().images.push_back(image(256, colour, true));
        }
        fixture::writeFile(pairDir.filePath(name).toStdString(), fixture::buildPe(list).bytes);
    };
    writePe("a.dll", 184, true, 1);
    writePe("b.exe", 6, false, 1000);
    form.DirectoryListBox1->setDirectory(QFile::encodeName(pairDir.path()));
    QApplication::processEvents();
    form.FileListBox1->setFocus();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(form.FileListBox1, &home);
    const auto change = [&form](int step) {
        QKeyEvent key(QEvent::KeyPress, step % 2 == 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(form.FileListBox1, &key);
        QApplication::processEvents();
        form.ListView1->viewport()->repaint();
        form.ListView2->viewport()->repaint();
    };
    for (int step = 0; step < WarmUp; ++step)
        change(step);
    const double warm = double(mallinfo2().uordblks) / (1024 * 1024);
    for (int step = 0; step < Changes; ++step)
        change(step);
    return {warm, double(mallinfo2().uordblks) / (1024 * 1024)};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--attacks") == 0)
        return benchAttacks(argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApplication(argc, argv);
    static char program[] = "glyphbrowser";
    static char* programArgv[] = {program, nullptr};
    static int programArgc = 1;
    TApplication application(programArgc, programArgv);
    if (argc > 2 && std::strcmp(argv[1], "--load") == 0)
        return loadOne(argv[2]);
    if (argc > 2 && std::strcmp(argv[1], "--shown") == 0)
        return shownAtRatio(argv[2]);

    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("thousand.dll"));
    {
        // The fixture's pixels go once the file is written: the heap figure below is the window's.
        std::vector<fixture::Group> groups;
        for (int k = 0; k < 1000; ++k) {
            const uint32_t colour = 0xFF000000u | (uint32_t(k) * 2654435761u >> 8 & 0xFFFFFFu);
            groups.push_back({uint16_t(k + 1),
                              {image(16, colour), image(32, colour), image(48, colour),
                               image(256, colour, true)}});
        }
        fixture::writeFile(path.toStdString(), fixture::buildPe(groups).bytes);
    }

    const double extraction = medianMs(7, [&] {
        const UINT n = ExtractIconExA(path.constData(), -1, nullptr, nullptr, 0);
        std::vector<HICON> large(n), small(n);
        ExtractIconExA(path.constData(), 0, large.data(), small.data(), n);
        for (UINT i = 0; i < n; ++i) {
            DestroyIcon(large[i]);
            DestroyIcon(small[i]);
        }
    });

    TForm1 form;
    form.show();
    QApplication::processEvents();
    const double load = medianMs(7, [&] { form.LoadIconsFromFile(path); });
    const double shown = medianMs(7, [&] { loadShown(form, path); });

    // Holding the arrow key down in the file list: each step loads the next file into the views.
    QTemporaryDir walkDir;
    for (int f = 0; f < 100; ++f) {
        std::vector<fixture::Group> few;
        for (int k = 0; k < 8; ++k) {
            const uint32_t colour =
                0xFF000000u | (uint32_t(f * 8 + k) * 2654435761u >> 8 & 0xFFFFFFu);
            few.push_back(
                {uint16_t(k + 1), {image(16, colour), image(32, colour), image(48, colour)}});
        }
        char name[32];
        std::snprintf(name, sizeof name, "app%03d.exe", f);
        fixture::writeFile(walkDir.filePath(name).toStdString(), fixture::buildPe(few).bytes);
    }
    form.DirectoryListBox1->setDirectory(QFile::encodeName(walkDir.path()));
    QApplication::processEvents();
    form.FileListBox1->setFocus();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(form.FileListBox1, &home);
    QApplication::processEvents();
    std::vector<double> steps;
    for (int step = 0; step < 99; ++step) {
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(form.FileListBox1, &down);
        QApplication::processEvents();
        form.ListView1->viewport()->repaint();
        form.ListView2->viewport()->repaint();
        steps.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(steps.begin(), steps.end());
    const QString walked = form.StatusBar1->SimpleText();
    const auto [warmHeap, switchedHeap] = heapWhileSwitching(form);

    std::printf("bench_loader: 1,000 groups (16, 32, 48 px DIBs and a 256 px PNG each)\n");
    std::printf("    extraction alone (count + both sizes)   %8.2f ms\n", extraction);
    std::printf("    LoadIconsFromFile                        %8.2f ms  (%.2fx the extraction)\n",
                load, load / extraction);
    std::printf("    LoadIconsFromFile, laid out and painted  %8.2f ms  (%.2fx the extraction; "
                "target < 2x) %s\n",
                shown, shown / extraction, shown < 2 * extraction ? "met" : "NOT MET");
    std::printf("    laid out and painted, screen scale 1     ");
    shownInChild("1", path);
    std::printf("    laid out and painted, screen scale 2     ");
    shownInChild("2", path);
    std::printf("bench_loader: the Down key through 100 executables of 8 icons each (load, layout, "
                "paint)\n");
    std::printf(
        "    per step: median %.2f ms, worst %.2f ms (target < 16 ms) %s; last status \"%s\"\n",
        steps[steps.size() / 2], steps.back(), steps[steps.size() / 2] < 16 ? "met" : "NOT MET",
        walked.toUtf8().constData());
    std::printf(
        "bench_loader: Down and Up between files of 184 and 6 icons (load, layout, paint)\n");
    std::printf(
        "    live heap after 300 changes %.2f MiB, after 2,000 more %.2f MiB: grown %.2f MiB "
        "(target < 2 MiB) %s\n",
        warmHeap, switchedHeap, switchedHeap - warmHeap,
        switchedHeap - warmHeap < 2 ? "met" : "NOT MET");
    return 0;
}
