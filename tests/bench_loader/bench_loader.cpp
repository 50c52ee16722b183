// bench_loader: how long the main window takes to load every icon of a 1,000-group file into its
// two views (image lists, items and the views' layout included), beside the extraction alone.
// Prints figures and the target; asserts nothing. Runs on the offscreen platform unless told
// otherwise (-platform xcb).

#include "forms/main/Main.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/Application.h"
#include "tests/fixtures/IconFixtureBuilder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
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

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApplication(argc, argv);
    static char program[] = "glyphbrowser";
    static char* programArgv[] = {program, nullptr};
    static int programArgc = 1;
    TApplication application(programArgc, programArgv);

    QTemporaryDir dir;
    std::vector<fixture::Group> groups;
    for (int k = 0; k < 1000; ++k) {
        const uint32_t colour = 0xFF000000u | (uint32_t(k) * 2654435761u >> 8 & 0xFFFFFFu);
        groups.push_back({uint16_t(k + 1),
                          {image(16, colour), image(32, colour), image(48, colour), image(256, colour, true)}});
    }
    const QByteArray path = QFile::encodeName(dir.filePath("thousand.dll"));
    fixture::writeFile(path.toStdString(), fixture::buildPe(groups).bytes);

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
    // The load as the user sees it: the views lay out and paint once the event loop runs again.
    const double shown = medianMs(7, [&] {
        form.LoadIconsFromFile(path);
        QApplication::processEvents();
        form.ListView1->viewport()->repaint();
        form.ListView2->viewport()->repaint();
    });

    std::printf("bench_loader: 1,000 groups (16, 32, 48 px DIBs and a 256 px PNG each)\n");
    std::printf("    extraction alone (count + both sizes)   %8.2f ms\n", extraction);
    std::printf("    LoadIconsFromFile                        %8.2f ms  (%.2fx the extraction)\n", load,
                load / extraction);
    std::printf("    LoadIconsFromFile, laid out and painted  %8.2f ms  (%.2fx the extraction; target < 2x) %s\n",
                shown, shown / extraction, shown < 2 * extraction ? "met" : "NOT MET");
    return 0;
}
