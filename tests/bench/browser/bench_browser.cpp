// bench_browser: re-reading a directory of 10,000 files in the file list (target: under 50 ms
// with the default mask "*.exe;*.dll"). Prints each figure beside its target; asserts nothing.
//
//   (a) 10,000 files, all matching "*.exe;*.dll": ReadFileNames alone
//   (b) the same, with the event loop run until the view has laid out and painted
//   (c) 10,000 files of which 1,000 match
//   (d) 10,000 names in Shift-JIS bytes (each decoded through code page 932)
//   (e) the floor: opendir/readdir over the directory of (a), nothing else

#include "platform/system/DirectoryReader.h"
#include "platform/vcl/TFileListBox.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Runs = 21;

struct Timing {
    double median, worst; // milliseconds
};

Timing measure(const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char* what, Timing t, const char* target)
{
    std::printf("%-58s median %7.2f ms  worst %7.2f ms  %s\n", what, t.median, t.worst, target);
}

bool fill(const QByteArray& dir, int files, const std::function<QByteArray(int)>& name)
{
    for (int i = 0; i < files; ++i) {
        const QByteArray path = dir + '/' + name(i);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

QByteArray number(int i)
{
    return QByteArray::number(i).rightJustified(5, '0');
}

Timing rereads(const QByteArray& dir, bool untilPainted)
{
    TFileListBox list;
    list.setMask(QStringLiteral("*.exe;*.dll"));
    list.setDirectory(dir);
    list.resize(300, 400);
    list.show();
    QApplication::processEvents();
    return measure([&] {
        list.ReadFileNames();
        if (untilPainted) {
            list.repaint();
            QApplication::processEvents();
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir all, some, shiftJis;
    const QByteArray allPath = QFile::encodeName(all.path());
    const QByteArray somePath = QFile::encodeName(some.path());
    const QByteArray sjisPath = QFile::encodeName(shiftJis.path());
    const bool ok =
        fill(allPath, 10000, [](int i) { return "setup" + number(i) + (i % 2 ? ".dll" : ".exe"); })
        && fill(somePath, 10000,
                [](int i) { return "data" + number(i) + (i % 10 ? ".dat" : ".exe"); })
        // 表示 in code page 932, then a number
        && fill(sjisPath, 10000, [](int i) { return "\x95\x5C\x8E\xA6" + number(i) + ".exe"; });
    if (!ok) {
        std::perror("creating the test files");
        return 1;
    }

    std::printf("bench_browser: %d runs each, mask \"*.exe;*.dll\"\n", Runs);
    print("(a) 10,000 matching files: ReadFileNames", rereads(allPath, false), "(target < 50 ms)");
    print("(b) 10,000 matching files: read, lay out and paint", rereads(allPath, true),
          "(for reference)");
    print("(c) 10,000 files, 1,000 matching: ReadFileNames", rereads(somePath, false),
          "(target < 50 ms)");
    print("(d) 10,000 Shift-JIS names: ReadFileNames", rereads(sjisPath, false), "(for reference)");
    print("(e) floor: readdir alone", measure([&] {
              glyph::DirectoryReader reader(allPath);
              while (reader.next()) {
              }
          }),
          "(for reference)");

    // QTemporaryDir cannot remove names that are not UTF-8.
    for (int i = 0; i < 10000; ++i)
        ::unlink((sjisPath + "/\x95\x5C\x8E\xA6" + number(i) + ".exe").constData());
    return 0;
}
