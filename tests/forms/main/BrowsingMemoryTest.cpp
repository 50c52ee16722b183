// What the main window holds while the user browses: after a warm-up, switching between two files
// with the arrow keys in the file list thousands of times leaves the image lists' entries in Qt's
// pixmap cache, the whole cache and the heap where they were; so does switching between two
// folders.

// Qt's own test hook: declares QPixmapCache::totalUsed(). First, before any Qt header.
#define Q_TEST_QPIXMAPCACHE

#include "forms/main/Main.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/TDirectoryListBox.h"
#include "platform/vcl/TFileListBox.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TStatusBar.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/forms/FormHarness.h"

#include <QDir>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

// AddressSanitizer replaces malloc, and mallinfo2() with it: the heap figure means nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define GLYPH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLYPH_ASAN 1
#endif
#endif

namespace {

#ifdef GLYPH_ASAN
constexpr bool kHeapFigures = false;
constexpr int kSlower = 5; // the sanitized build runs this many times fewer changes
#else
constexpr bool kHeapFigures = true;
constexpr int kSlower = 1;
#endif

// An icon image with a pattern, so that no two sizes or groups share pixels.
fixture::Image patterned(int size, uint32_t argb, bool png = false)
{
    fixture::Image image;
    image.pixels = fixture::Pixels::filled(size, size, argb);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x + y) % 5 == 0)
                image.pixels.set(x, y, argb ^ 0x00FFFFFFu);
    image.png = png;
    return image;
}

// A PE file of `groups` icon groups, each of 16, 32 and 48 px DIBs and, with `png`, a 256 px PNG.
std::vector<uint8_t> peOfGroups(int groups, bool png, uint32_t seed)
{
    std::vector<fixture::Group> list;
    for (int k = 0; k < groups; ++k) {
        const uint32_t argb = 0xFF000000u | ((uint32_t(k) + seed) * 2654435761u >> 8 & 0xFFFFFFu);
        fixture::Group group{uint16_t(k + 1),
                             {patterned(16, argb), patterned(32, argb), patterned(48, argb)}};
        if (png)
            group.images.push_back(patterned(256, argb, true));
        list.push_back(std::move(group));
    }
    return fixture::buildPe(list).bytes;
}

// What the window holds, read after the same file has been loaded and painted.
struct Held {
    int large = 0;    // ImageList1's pixmaps in Qt's pixmap cache
    int small = 0;    // ImageList2's
    int cacheMiB = 0; // everything in Qt's pixmap cache (MiB, rounded up)
    long handles = 0; // icon handles alive
    size_t heap = 0;  // live heap bytes
};

Held held(const TForm1& form)
{
    Held h;
    h.large = form.ImageList1->cachedPixmaps();
    h.small = form.ImageList2->cachedPixmaps();
    h.cacheMiB = QPixmapCache::totalUsed();
    h.handles = glyph::liveIconHandleCount();
    if constexpr (kHeapFigures)
        h.heap = mallinfo2().uordblks;
    return h;
}

} // namespace

class BrowsingMemoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int cacheLimit_ = 0;

    // Moves the file list's selection one line (Down from the first file, Up from the second),
    // which loads the file into the views, and paints them as the event loop would.
    static void changeFile(TForm1& form, int step)
    {
        QTest::keyClick(form.FileListBox1, step % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCoreApplication::processEvents(); // the views lay out their new items
        form.ListView1->viewport()->repaint();
        form.ListView2->viewport()->repaint();
    }

    // The heap grew by less than 2 MiB (where the heap can be measured).
    static void checkHeap(const Held& before, const Held& after, int changes)
    {
        if constexpr (kHeapFigures) {
            const double grownMiB = (double(after.heap) - double(before.heap)) / (1024 * 1024);
            const QString grown = QStringLiteral("the heap grew by %1 MiB over %2 changes")
                                      .arg(grownMiB, 0, 'f', 2)
                                      .arg(changes);
            QVERIFY2(grownMiB < 2, qPrintable(grown));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        fixture::writeFile(dir_.filePath("a.dll").toStdString(), peOfGroups(184, true, 1));
        fixture::writeFile(dir_.filePath("b.exe").toStdString(), peOfGroups(6, false, 1000));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("one/inner")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("two/inner")));
        cacheLimit_ = QPixmapCache::cacheLimit();
    }

    // A cache large enough to keep whatever the window leaves behind in it during a test: at its
    // default limit, eviction would hide it.
    void init() { QPixmapCache::setCacheLimit(256 * 1024); }
    void cleanup()
    {
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(cacheLimit_);
    }

    void switchingFilesHoldsFlat_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("warmUp");
        QTest::addColumn<int>("changes");
        QTest::newRow("screen ratio 1") << 1.0 << 300 / kSlower << 2000 / kSlower;
        // Each load renders the icons on screen afresh from the file: fewer changes.
        QTest::newRow("screen ratio 2: sharper images") << 2.0 << 100 / kSlower << 500 / kSlower;
    }

    void switchingFilesHoldsFlat()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, warmUp);
        QFETCH(int, changes);
        TForm1 form;
        form.ListView1->setPixelRatioForTesting(ratio);
        form.ListView2->setPixelRatioForTesting(ratio);
        QVERIFY(harness::showActive(form));
        form.DirectoryListBox1->setDirectory(QFile::encodeName(dir_.path()));
        QCOMPARE(form.FileListBox1->Count(), 2);
        form.FileListBox1->setFocus();
        QTest::keyClick(form.FileListBox1, Qt::Key_Home);

        const QString first = form.StatusBar1->SimpleText();
        QVERIFY2(first.contains(QStringLiteral("184")), qPrintable(first));
        for (int step = 0; step < warmUp; ++step)
            changeFile(form, step);
        QCOMPARE(form.StatusBar1->SimpleText(), first);
        const Held before = held(form);
        // Pixmaps were made and cached for the icons on screen, and only for them.
        QVERIFY(before.large > 0 && before.large < 184);
        QVERIFY(before.small > 0 && before.small <= 184);

        for (int step = 0; step < changes; ++step)
            changeFile(form, step);
        QCOMPARE(form.StatusBar1->SimpleText(), first);
        const Held after = held(form);
        QCOMPARE(after.large, before.large);
        QCOMPARE(after.small, before.small);
        QCOMPARE(after.cacheMiB, before.cacheMiB);
        QCOMPARE(after.handles, before.handles);
        checkHeap(before, after, changes);
    }

    // The directory list draws the current folder with a glyph of its own at every change. A
    // change costs little: as many as in the unsanitized build everywhere.
    void switchingFoldersHoldsFlat()
    {
        TForm1 form;
        QVERIFY(harness::showActive(form));
        const QByteArray one = QFile::encodeName(dir_.filePath(QStringLiteral("one/inner")));
        const QByteArray two = QFile::encodeName(dir_.filePath(QStringLiteral("two/inner")));
        const auto changeFolder = [&](int step) {
            form.DirectoryListBox1->setDirectory(step % 2 == 0 ? two : one);
            QCoreApplication::processEvents();
            form.DirectoryListBox1->viewport()->repaint();
        };
        form.DirectoryListBox1->setDirectory(one);
        for (int step = 0; step < 300; ++step)
            changeFolder(step);
        const Held before = held(form);
        const int changes = 2000;
        for (int step = 0; step < changes; ++step)
            changeFolder(step);
        QCOMPARE(form.DirectoryListBox1->Directory(), one);
        const Held after = held(form);
        QCOMPARE(after.cacheMiB, before.cacheMiB);
        checkHeap(before, after, changes);
    }
};

GLYPH_FORM_TEST_MAIN(BrowsingMemoryTest)

#include "BrowsingMemoryTest.moc"
