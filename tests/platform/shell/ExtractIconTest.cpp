// ExtractIconExA: its two uses (count query and extraction), the argument combinations it
// refuses, files that are no icon containers or cannot be read, files that change between the
// two calls, and the icon handles it returns.

#include "platform/shell/ShellIcons.h"
#include "tests/support/icons/IconTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace icontest;

// Builds small icon files in a temporary directory, calls ExtractIconExA on them, and checks the
// count it returns, the slots it fills and the pixels behind the handles. three.exe is written
// once before the tests and shared by them; tests that need other contents write files of their
// own. A baseline of live icon handles is taken before each test, and received handles are
// collected in handles_. Afterwards these are destroyed and the live count must be back at the
// baseline, so a leaked handle fails the test that made it.
class ExtractIconTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countQuery();
    void argumentCombinations_data();
    void argumentCombinations();
    void slotsHoldEachIconAtBothSizes();
    void filesWithoutIcons_data();
    void filesWithoutIcons();
    void unreadableFile();
    void fileChangedSinceTheCount_data();
    void fileChangedSinceTheCount();
    void handlesFromImages();

private:
    QString write(const QString& name, const std::vector<uint8_t>& bytes);
    // Call sites pass the result straight to a call as a C string. The temporary lives until the
    // end of that full expression, so the pointer must not be kept longer.
    QByteArray path(const QString& name) const { return QFile::encodeName(dir_.filePath(name)); }

    QTemporaryDir dir_;
    // Handle counts are compared relative to this, not to zero.
    long liveAtStart_ = 0;
    std::vector<HICON> handles_; // destroyed after each test
};

namespace {

// ARGB values with full alpha, so none of them can equal the 0 that marks a blank icon.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// The groups differ on purpose: the first has another colour at each size, which shows the image a
// slot was made from; the second holds only junk; the third has a single 48x48 image that must
// serve both sizes.
std::vector<fixture::Group> threeGroups()
{
    return {group("APP", {image(32, 32, 8, kRed), image(16, 16, 4, kGreen)}),
            group(uint16_t(2), {junkImage()}), group(uint16_t(3), {image(48, 48, 32, kBlue)})};
}

// A null image has no rows and so gives true; slotsHoldEachIconAtBothSizes checks the sizes first.
bool allPixels(const QImage& image, QRgb value)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != value)
                return false;
    return true;
}

} // namespace

QString ExtractIconTest::write(const QString& name, const std::vector<uint8_t>& bytes)
{
    return writeFixture(QDir(dir_.path()), name, bytes);
}

void ExtractIconTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    write("three.exe", fixture::buildPe(threeGroups()).bytes);
}

void ExtractIconTest::init()
{
    // Qt Test calls this before every data row too, so each row has its own baseline.
    liveAtStart_ = glyph::liveIconHandleCount();
}

void ExtractIconTest::cleanup()
{
    // Entries may be nullptr, from slots that got no icon; DestroyIcon just returns false for
    // those, as handlesFromImages checks.
    for (HICON h : handles_)
        DestroyIcon(h);
    handles_.clear();
    QCOMPARE(glyph::liveIconHandleCount(), liveAtStart_);
}

void ExtractIconTest::countQuery()
{
    // The answer is the number of groups, including the one whose only image does not decode.
    // Counting must not create handles.
    QCOMPARE(ExtractIconExA(path("three.exe"), -1, nullptr, nullptr, 0), 3u);
    QCOMPARE(glyph::liveIconHandleCount(), liveAtStart_);
}

void ExtractIconTest::argumentCombinations_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("largeArray");
    QTest::addColumn<bool>("smallArray");
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("result");

    // These first two rows are the accepted forms. Those after them change one or two arguments of
    // one of the two, and give 0.
    QTest::newRow("count query") << -1 << false << false << 0u << 3u;
    QTest::newRow("extraction") << 0 << true << true << 3u << 3u;
    QTest::newRow("count query with a count") << -1 << false << false << 1u << 0u;
    QTest::newRow("count query with arrays") << -1 << true << true << 0u << 0u;
    QTest::newRow("other negative index") << -2 << false << false << 0u << 0u;
    QTest::newRow("extraction from index 1") << 1 << true << true << 3u << 0u;
    QTest::newRow("extraction of 0 icons") << 0 << true << true << 0u << 0u;
    QTest::newRow("extraction without small array") << 0 << true << false << 3u << 0u;
    QTest::newRow("extraction without large array") << 0 << false << true << 3u << 0u;
    QTest::newRow("extraction without arrays") << 0 << false << false << 3u << 0u;
}

void ExtractIconTest::argumentCombinations()
{
    QFETCH(int, index);
    QFETCH(bool, largeArray);
    QFETCH(bool, smallArray);
    QFETCH(uint, count);
    QFETCH(uint, result);
    int marker = 0;
    // The address of a local can be neither nullptr nor a real icon handle, so a slot that was
    // written to is told apart from one left alone.
    const HICON untouched = reinterpret_cast<HICON>(&marker); // never dereferenced
    HICON large[3] = {untouched, untouched, untouched},
          small[3] = {untouched, untouched, untouched};
    QCOMPARE(ExtractIconExA(path("three.exe"), index, largeArray ? large : nullptr,
                            smallArray ? small : nullptr, count),
             result);
    // The count query also returns 3 but has no arrays, so a non-zero result alone does not mean
    // that slots were filled.
    const bool extracted = result && largeArray;
    for (int k = 0; k < 3; ++k) {
        if (extracted) {
            handles_.push_back(large[k]);
            handles_.push_back(small[k]);
        } else {
            // A refused call leaves the arrays as they were; it does not even clear them.
            QCOMPARE(large[k], untouched);
            QCOMPARE(small[k], untouched);
        }
    }
    // Without a path every row gives 0, the two accepted forms included. Handles from the
    // extraction row are already copied to handles_, so the arrays can be passed again.
    QCOMPARE(ExtractIconExA(nullptr, index, largeArray ? large : nullptr,
                            smallArray ? small : nullptr, count),
             0u);
}

void ExtractIconTest::slotsHoldEachIconAtBothSizes()
{
    // Left uninitialised: the call itself must write all five slots, though the file has three
    // icons.
    HICON large[5], small[5];
    QCOMPARE(ExtractIconExA(path("three.exe"), 0, large, small, 5), 3u);
    // Stored before the slots are examined, because a failing check returns from the test at once
    // and cleanup could not destroy them.
    handles_.insert(handles_.end(), large, large + 5);
    handles_.insert(handles_.end(), small, small + 5);
    // Three icons at two sizes make 6 handles: the blank icon has real handles as well.
    QCOMPARE(glyph::liveIconHandleCount(), liveAtStart_ + 6);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(glyph::iconColorImage(large[k]).size(), QSize(32, 32));
        QCOMPARE(glyph::iconColorImage(small[k]).size(), QSize(16, 16));
        QCOMPARE(glyph::iconColorImage(large[k]).format(), QImage::Format_ARGB32);
        QCOMPARE(glyph::iconMaskImage(large[k]).format(), QImage::Format_Mono);
    }
    QVERIFY(allPixels(glyph::iconColorImage(large[0]), kRed));
    QVERIFY(allPixels(glyph::iconColorImage(small[0]), kGreen));
    // A mask bit of 0 is opaque and shows as black after the conversion; a blank icon's mask is
    // all 1, white.
    QVERIFY(allPixels(glyph::iconMaskImage(large[0]).convertToFormat(QImage::Format_RGB32),
                      0xFF000000));
    // Group 2 has no image that decodes: a blank slot keeps the numbering of the rest.
    QVERIFY(allPixels(glyph::iconColorImage(large[1]), 0));
    QVERIFY(allPixels(glyph::iconColorImage(small[1]), 0));
    QVERIFY(allPixels(glyph::iconMaskImage(small[1]).convertToFormat(QImage::Format_RGB32),
                      0xFFFFFFFF));
    QVERIFY(allPixels(glyph::iconColorImage(large[2]), kBlue));
    QVERIFY(allPixels(glyph::iconColorImage(small[2]), kBlue));
    // Slots beyond the file's icons.
    QCOMPARE(large[3], nullptr);
    QCOMPARE(small[4], nullptr);
}

void ExtractIconTest::filesWithoutIcons_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<uint>("count");

    const QString fifo = dir_.filePath("fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 || errno == EEXIST);
    write("text.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    write("empty", {});
    QFile::link(dir_.filePath("three.exe"), dir_.filePath("link.exe"));

    QTest::newRow("empty path") << QByteArray("") << 0u;
    QTest::newRow("missing file") << path("missing.exe") << 0u;
    QTest::newRow("directory") << QFile::encodeName(dir_.path()) << 0u;
    // Opening a FIFO for reading normally blocks until a writer comes, so this row would hang if
    // the file were opened plainly.
    QTest::newRow("FIFO without a writer") << QFile::encodeName(fifo) << 0u;
    // This device never reaches an end, so reading until end of file would not finish.
    QTest::newRow("/dev/zero") << QByteArray("/dev/zero") << 0u;
    QTest::newRow("text file") << path("text.txt") << 0u;
    QTest::newRow("empty file") << path("empty") << 0u;
    QTest::newRow("link to an icon file") << path("link.exe") << 3u;
}

void ExtractIconTest::filesWithoutIcons()
{
    QFETCH(QByteArray, file);
    QFETCH(uint, count);
    QCOMPARE(ExtractIconExA(file.constData(), -1, nullptr, nullptr, 0), count);
    HICON large[2], small[2];
    // The result is limited by the slots offered: the link leads to 3 icons, and min(3, 2) gives
    // 2.
    QCOMPARE(ExtractIconExA(file.constData(), 0, large, small, 2), std::min(count, 2u));
    handles_.insert(handles_.end(), {large[0], large[1], small[0], small[1]});
    // Unlike refused arguments, a file without icons does get its slots written, with nullptr.
    if (count == 0) {
        QCOMPARE(large[0], nullptr);
        QCOMPARE(small[1], nullptr);
    }
}

void ExtractIconTest::unreadableFile()
{
    // CI runs as root, who reads every file: the probe runs as nobody instead. A file nobody can
    // read gives 0; the same file made readable proves the probe itself works as that user.
    QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0755) == 0);
    write("locked.exe", fixture::buildPe(threeGroups()).bytes);
    QVERIFY(::chmod(path("locked.exe").constData(), 0600) == 0);
    // Returns the probe's output, or a failure text in its place, so that the comparison shows why
    // a probe did not run.
    auto probeAsNobody = [&](const QString& file) {
        QProcess probe;
        probe.start("setpriv",
                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups", EXTRACT_PROBE, file});
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            return QStringLiteral("probe failed: ") + probe.errorString()
                   + QString::fromLocal8Bit(probe.readAllStandardError());
        return QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(probeAsNobody(dir_.filePath("locked.exe")), QStringLiteral("0 0"));
    QVERIFY(::chmod(path("locked.exe").constData(), 0644) == 0);
    QCOMPARE(probeAsNobody(dir_.filePath("locked.exe")), QStringLiteral("3 3"));
}

void ExtractIconTest::fileChangedSinceTheCount_data()
{
    QTest::addColumn<QString>("cutAt"); // a recorded offset, or "" to replace the file
    QTest::addColumn<uint>("extracted");
    QTest::addColumn<QString>("slotStates"); // per slot: I icon, B blank, N nullptr

    // The indexes in the offset names start at 0, so this cut falls where group 2's data begins.
    // The resource tree survives and still numbers three icons; those without data turn blank.
    QTest::newRow("data of groups 2 and 3 cut off") << "rsrc.groupData[1]" << 3u << "IBB";
    QTest::newRow("data of group 3 cut off") << "rsrc.groupData[2]" << 3u << "IIB";
    // With the tree itself cut, no icon can be numbered, so the slots are nullptr, not blank.
    QTest::newRow("resource tree cut off") << "rsrc.group[1]" << 0u << "NNN";
    QTest::newRow("replaced by a file with one icon") << "" << 1u << "INN";
}

void ExtractIconTest::fileChangedSinceTheCount()
{
    QFETCH(QString, cutAt);
    QFETCH(uint, extracted);
    QFETCH(QString, slotStates);
    // Three groups that all decode, so that blank slots come from the change alone.
    const auto built = fixture::buildPe({group(uint16_t(1), {image(32, 32, 8, kRed)}),
                                         group(uint16_t(2), {image(32, 32, 8, kGreen)}),
                                         group(uint16_t(3), {image(32, 32, 8, kBlue)})});
    write("changing.exe", built.bytes);
    const UINT count = ExtractIconExA(path("changing.exe"), -1, nullptr, nullptr, 0);
    QCOMPARE(count, 3u);
    // The replacement is an ICO under an .exe name, so it must be recognised by its content.
    // Otherwise the file is shortened to end right before the recorded offset.
    if (cutAt.isEmpty())
        write("changing.exe", fixture::buildIco({image(16, 16, 8)}).bytes);
    else
        QVERIFY(::truncate(path("changing.exe").constData(), off_t(built.at(cutAt.toStdString())))
                == 0);

    HICON large[3], small[3];
    // Passes the count from before the change, as a caller would that sized its arrays by it.
    QCOMPARE(ExtractIconExA(path("changing.exe"), 0, large, small, count), extracted);
    handles_.insert(handles_.end(), large, large + 3);
    handles_.insert(handles_.end(), small, small + 3);
    for (int k = 0; k < 3; ++k) {
        const QChar want = slotStates[k];
        if (want == 'N') {
            QCOMPARE(large[k], nullptr);
            QCOMPARE(small[k], nullptr);
        } else {
            QVERIFY(large[k] && small[k]);
            // One comparison serves both states: a blank icon is 0 in every pixel, a real one must
            // not be.
            QCOMPARE(allPixels(glyph::iconColorImage(large[k]), 0), want == 'B');
        }
    }
}

void ExtractIconTest::handlesFromImages()
{
    QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(0, 0, 0, 127));
    // Premultiplied half-transparent red. The icon holds plain ARGB, so red comes back as 128 *
    // 255 / 128 = 255 with alpha still 128.
    image.setPixel(1, 0, qRgba(128, 0, 0, 128));
    const HICON icon = glyph::createIconFromImage(image);
    handles_.push_back(icon);
    QCOMPARE(glyph::liveIconHandleCount(), liveAtStart_ + 1);
    QCOMPARE(glyph::iconColorImage(icon).format(), QImage::Format_ARGB32);
    QCOMPARE(glyph::iconColorImage(icon).pixel(1, 0), qRgba(255, 0, 0, 128));
    const QImage mask = glyph::iconMaskImage(icon);
    QCOMPARE(mask.format(), QImage::Format_Mono);
    QCOMPARE(mask.pixelIndex(0, 0), 1); // alpha 127: transparent
    QCOMPARE(mask.pixelIndex(1, 0), 0); // alpha 128: opaque

    // A null image gives no handle, and cleanup's count confirms that none was created.
    QCOMPARE(glyph::createIconFromImage(QImage()), nullptr);
    QVERIFY(!DestroyIcon(nullptr));
    QVERIFY(glyph::iconColorImage(nullptr).isNull());
    QVERIFY(glyph::iconMaskImage(nullptr).isNull());
}

// Runs without a GUI application: QImage needs no display.
QTEST_GUILESS_MAIN(ExtractIconTest)
#include "ExtractIconTest.moc"
