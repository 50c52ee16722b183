// glyphbrowser-extract on files crafted to make its outputs cost far more than their size: what
// it writes stays within the file's work budget, what lies past the budget is left out and
// reported (status 1), and what it does write is whole.

#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/tools/ToolRun.h"

#include "core/WorkMeter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class BoundedOutputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void imageListingWithinBudget();
    void iconFilesWithinBudget_data();
    void iconFilesWithinBudget();
    void pngFilesPastTheBudgetLeftOut();
    void everyImagePastTheBudgetLeftOutByIcon();

private:
    QString write(const QString& name, const std::vector<uint8_t>& bytes)
    {
        const QString path = dir_.filePath(name);
        fixture::writeFile(path.toStdString(), bytes);
        return path;
    }
    QTemporaryDir dir_;
};

namespace {

// The files under `root` with their sizes.
QMap<QString, qint64> filesIn(const QString& root)
{
    QMap<QString, qint64> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files[it.fileName()] = it.fileInfo().size();
    }
    return files;
}

bool reportsTheBudget(const QByteArray& err)
{
    return err.count("more work than a file of its size may") == 1;
}

} // namespace

void BoundedOutputTest::imageListingWithinBudget()
{
    // 3,000 groups sharing a directory of 256 entries: 768,000 image lines asked for. The first
    // line promises what the budget pays for, and exactly that many lines follow.
    const QString file =
        write("entries.dll", fixture::attack::groupsOfManyEntries(3000, 256).bytes);
    const Run r = run({"--images", file});
    QCOMPARE(r.status, 1);
    QVERIFY2(reportsTheBudget(r.err), r.err.constData());
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.last(), QByteArray()); // ends with a newline
    const qsizetype promised = lines.first().toLongLong();
    QCOMPARE(promised, lines.size() - 2);
    QVERIFY(promised > 256 && promised < 3000 * 256);
    // Whole groups: each group's lines all listed, or none.
    QCOMPARE(promised % 256, 0);
}

void BoundedOutputTest::iconFilesWithinBudget_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mostWritten");  // icon files, at most
    QTest::addColumn<qint64>("fileBytes"); // the size of each one written (0: none written)
    // 8 groups of 256 entries naming one 64 KiB image: 16 MiB per icon file, written while the
    // budget pays for them.
    QTest::newRow("one image named 256 times") << "repeated.dll" << 7 << qint64(6 + 16 * 256 + 256 * 65536);
    // One image resource spanning a sparse 3 GiB file: more than any budget copies (a span past
    // 4 GiB does not fit an icon file at all, and is reported as such).
    QTest::newRow("image spanning 3 GiB") << "span.exe" << 0 << qint64(0);
    // 64 overlapping ranges of 8 MiB: 512 MiB to copy for a file of 8 MiB.
    QTest::newRow("64 overlapping 8 MiB ranges") << "overlapping.ico" << 0 << qint64(0);
    // clang-format on
}

void BoundedOutputTest::iconFilesWithinBudget()
{
    QFETCH(QString, name);
    QFETCH(int, mostWritten);
    QFETCH(qint64, fileBytes);
    const QString file = dir_.filePath(name);
    if (name == "repeated.dll")
        write(name, fixture::attack::groupsRepeatingOneImage(8, 256, 65536).bytes);
    else if (name == "span.exe")
        fixture::attack::writeSparseNeSpan(file.toStdString(), 3ull << 30);
    else
        write(name, fixture::attack::icoOverlappingRanges(64, 8u << 20).bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = run({"--ico", out.path(), file});
    QCOMPARE(r.status, 1);
    QVERIFY2(reportsTheBudget(r.err) && r.err.count('\n') == 1, r.err.constData());
    const QMap<QString, qint64> written = filesIn(out.path());
    QVERIFY(written.size() <= mostWritten);
    qint64 total = 0;
    for (const qint64 size : written) {
        QCOMPARE(size, fileBytes); // whole, never cut short
        total += size;
    }
    // Each byte copied out is a byte read and written: the budget pays for both.
    QVERIFY(uint64_t(total) <= glyph::kWorkCeiling / 3);
    if (mostWritten > 0)
        QVERIFY(!written.isEmpty());
}

void BoundedOutputTest::pngFilesPastTheBudgetLeftOut()
{
    // 400 distinct ranges of a 256 x 256 image: the icons the budget pays for are written as
    // PNG files of their pixels; the others are not written at all, never written blank.
    const QString file = write("dibs.dll", fixture::attack::groupsOfDistinctDibs(400, 256).bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = run({"--png", out.path(), file});
    QCOMPARE(r.status, 1);
    QVERIFY2(reportsTheBudget(r.err) && r.err.count('\n') == 1, r.err.constData());
    const QMap<QString, qint64> written = filesIn(out.path());
    QVERIFY(written.size() > 2 && written.size() < 800);
    QCOMPARE(written.size() % 2, 0); // both sizes of an icon, or neither
    for (auto it = written.begin(); it != written.end(); ++it) {
        const QImage png(out.filePath(it.key()));
        QVERIFY2(!png.isNull() && png.pixel(png.width() / 2, png.height() / 2) >> 24 == 0xFF,
                 qPrintable(it.key()));
    }
    QVERIFY2(r.err.contains("the files of " + QByteArray::number(400 - written.size() / 2)
                            + " icons are not written"),
             r.err.constData());
}

void BoundedOutputTest::everyImagePastTheBudgetLeftOutByIcon()
{
    // 200 icons of 256 images each: --png-all writes every image of the icons the budget pays
    // for, and nothing of the others, also of the icon during which the budget runs out.
    const int icons = 200, images = 256;
    const QString file =
        write("images.dll", fixture::attack::groupsWithDistinctDirectories(icons, images).bytes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run r = run({"--png-all", out.path(), file});
    QCOMPARE(r.status, 1);
    QVERIFY2(reportsTheBudget(r.err) && r.err.count('\n') == 1, r.err.constData());
    QMap<QString, int> perIcon; // files by the icon's number
    for (const QString& name : filesIn(out.path()).keys())
        ++perIcon[name.section('-', 0, 0)];
    QVERIFY2(!perIcon.isEmpty() && perIcon.size() < icons,
             qPrintable(QString::number(perIcon.size())));
    for (auto it = perIcon.begin(); it != perIcon.end(); ++it)
        QVERIFY2(it.value() == images, qPrintable(it.key() + ": " + QString::number(it.value())));
    const int leftOut = icons - int(perIcon.size());
    QVERIFY2(r.err.contains("the files of " + QByteArray::number(leftOut)
                            + (leftOut == 1 ? " icon is" : " icons are") + " not written"),
             r.err.constData());
}

QTEST_GUILESS_MAIN(BoundedOutputTest)
#include "BoundedOutputTest.moc"
