// bench_gallery: the folder gallery over a tree of 1,000 program files of mixed kinds and sizes
// (the fixture builder's ProgramTree), as the File menu's command opens it: the time until its
// first icons are drawn and until the whole tree is shown, with a warm page cache (one run
// unmeasured first), the median of several runs, with the CPU time all threads took. Then, in a
// child process of its own (`bench_gallery --memory`), a tree of 100,000 icons: the process's peak
// memory and the images the gallery holds, beside what holding every image would take.
// Prints figures beside the targets; asserts nothing. Runs on the offscreen platform unless told
// otherwise (-platform xcb).

#include "forms/gallery/Gallery.h"
#include "forms/main/Main.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/ProgramTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ":"))
            return line.mid(qsizetype(std::strlen(field)) + 1)
                .trimmed()
                .split(' ')
                .first()
                .toLong();
    return -1;
}

struct Times {
    double firstMs = 0, wholeMs = 0, cpuMs = 0;
    size_t files = 0, icons = 0;
};

// Opens the gallery of the form's folder through the File menu's command and times it: until a
// paint has drawn the first files found, and until the scan has ended and what it found is shown.
Times openGallery(TForm1& form)
{
    Times times;
    QElapsedTimer clock;
    const double cpu = cpuSeconds();
    bool firstSeen = false;
    QEventLoop loop;
    clock.start();
    form.FolderIcons1->trigger();
    TIconGallery* gallery = form.gallery();
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && painted)
                painted();
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (firstSeen || gallery->model()->sectionCount() == 0)
            return;
        firstSeen = true;
        // Recorded once this paint is done.
        QMetaObject::invokeMethod(
            qApp, [&] { times.firstMs = double(clock.nsecsElapsed()) / 1e6; },
            Qt::QueuedConnection);
    };
    gallery->GalleryView1->viewport()->installEventFilter(&watch);
    QObject::connect(gallery, &TIconGallery::scanEnded, &loop, &QEventLoop::quit);
    if (!gallery->counts().finished)
        loop.exec();
    // The last files' paint.
    gallery->GalleryView1->viewport()->repaint();
    QCoreApplication::processEvents();
    times.wholeMs = double(clock.nsecsElapsed()) / 1e6;
    times.cpuMs = (cpuSeconds() - cpu) * 1e3;
    times.files = gallery->counts().read;
    times.icons = gallery->counts().icons;
    gallery->GalleryView1->viewport()->removeEventFilter(&watch);
    gallery->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// --memory: 100,000 icons in 500 files of 200 icons each (16 and 32 px images), read whole.
int memory()
{
    QTemporaryDir dir;
    std::vector<fixture::Group> groups;
    for (int k = 0; k < 200; ++k) {
        fixture::Group group;
        group.name = uint16_t(k + 1);
        for (const int size : {16, 32}) {
            fixture::Image image;
            image.bpp = 4;
            image.pixels =
                fixture::Pixels::filled(size, size, 0xFF000000u | uint32_t(k) * 0x010305u);
            group.images.push_back(std::move(image));
        }
        groups.push_back(std::move(group));
    }
    const std::vector<uint8_t> bytes = fixture::buildPe(groups).bytes;
    for (int i = 0; i < 500; ++i)
        fixture::writeFile(
            QFile::encodeName(dir.filePath(QStringLiteral("f%1.exe").arg(i))).toStdString(), bytes);
    if (!QDir::setCurrent(dir.path()))
        return 1;
    TForm1 form;
    form.resize(600, 400);
    form.show();
    const long before = statusKb("VmRSS");
    const Times times = openGallery(form);
    form.FolderIcons1->trigger(); // again, to look at what it holds once done
    TIconGallery* gallery = form.gallery();
    QEventLoop loop;
    QObject::connect(gallery, &TIconGallery::scanEnded, &loop, &QEventLoop::quit);
    if (!gallery->counts().finished)
        loop.exec();
    QCoreApplication::processEvents();
    const size_t held = gallery->model()->heldBytes();
    const size_t icons = gallery->counts().icons;
    std::printf("100,000 icons (%zu files, %zu icons) read in %.0f ms at 48 px:\n",
                gallery->counts().read, icons, times.wholeMs);
    std::printf("  images held %.1f MB (budget %.0f MB); every image would take %.0f MB\n",
                double(held) / 1e6, double(gallery->model()->budget()) / 1e6,
                double(icons) * 48 * 48 * 4 / 1e6);
    std::printf("  process memory: %.0f MB before the gallery, %.0f MB after, peak %.0f MB\n",
                double(before) / 1024, double(statusKb("VmRSS")) / 1024,
                double(statusKb("VmHWM")) / 1024);
    return 0;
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
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0)
        return memory();

    QTemporaryDir dir;
    const fixture::ProgramTree tree =
        fixture::writeProgramTree(QFile::encodeName(dir.path()).toStdString(), 1000);
    if (!QDir::setCurrent(dir.path()))
        return 1;
    TForm1 form;
    form.resize(600, 400);
    form.show();
    form.DirectoryListBox1->setDirectory(QFile::encodeName(dir.path()));
    form.FileListBox1->setMask(QStringLiteral("*.*")); // every file of the tree

    std::printf("bench_gallery: a tree of %zu files (%zu with icons, %zu icons, %.1f MB), %d "
                "threads to read\n",
                tree.files, tree.filesWithIcons, tree.icons, double(tree.bytes) / 1e6,
                QThread::idealThreadCount());
    openGallery(form); // warms the page cache and the program's own first uses
    std::vector<double> first, whole, cpu;
    Times last;
    for (int run = 0; run < 7; ++run) {
        last = openGallery(form);
        first.push_back(last.firstMs);
        whole.push_back(last.wholeMs);
        cpu.push_back(last.cpuMs);
    }
    std::printf("  files read %zu, icons %zu (median of %zu runs)\n", last.files, last.icons,
                first.size());
    std::printf("  first icons drawn   %7.1f ms  (target < 100 ms)\n", median(first));
    std::printf("  whole tree shown    %7.1f ms  (target < 1000 ms), CPU %.1f ms in all threads\n",
                median(whole), median(cpu));
    std::fflush(stdout);

    // The memory of a tree of 100,000 icons, in a process of its own.
    pid_t pid = 0;
    char self[] = "/proc/self/exe";
    char mode[] = "--memory";
    char* childArgv[] = {argv[0], mode, nullptr};
    if (::posix_spawn(&pid, self, nullptr, nullptr, childArgv, environ) != 0) {
        std::printf("  (the memory run could not be started)\n");
        return 0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return 0;
}
