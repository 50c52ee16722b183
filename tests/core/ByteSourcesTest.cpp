// The file byte source: reads through its block cache match the file at every boundary, reads
// past the end fail (also once the file has shrunk), and a huge file is read only where its
// headers point.

#include "core/ByteReader.h"
#include "core/FileByteSource.h"
#include "tests/support/icons/IconTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using glyph::FileByteSource;

// Holds the block-cached reads against a copy of the file kept in memory. initTestCase, which
// QtTest runs before the other tests, fills content_ and writes it to dir_; the table-driven reads
// compare with that copy and the shrinking test writes a second file from it, so neither works
// without that step. The ByteReader test needs no file, and the sparse test builds its own
// executable and judges the reads by a byte counter.
class ByteSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsMatchTheFile_data();
    void readsMatchTheFile();
    void readsAfterTheFileShrank();
    void byteReaderStaysInside();
    void hugeSparseFileIsReadWhereItPoints();

private:
    // Callers pass the result's c_str() straight into a call; the temporary string lives until
    // that full expression ends, so the pointer must not be kept.
    std::string path(const char* name) const
    {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }
    QTemporaryDir dir_;
    std::vector<uint8_t> content_;
};

namespace {
constexpr quint64 kBlock = FileByteSource::kBlockSize;
}

void ByteSourcesTest::initTestCase()
{
    // Three and a half blocks of bytes that differ from block to block.
    content_.resize(size_t(kBlock * 7 / 2));
    // The i * 7 part repeats every 256 bytes, so for a block size that is a multiple of 256 it is
    // the added block number that shows when one block is served in place of another.
    for (size_t i = 0; i < content_.size(); ++i)
        content_[i] = uint8_t(i * 7 + i / kBlock);
    fixture::writeFile(path("data"), content_);
}

void ByteSourcesTest::readsMatchTheFile_data()
{
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<bool>("readable");

    const quint64 size = kBlock * 7 / 2;
    QTest::newRow("start") << quint64(0) << quint64(64) << true;
    QTest::newRow("across a block boundary") << kBlock - 5 << quint64(10) << true;
    QTest::newRow("across two boundaries") << kBlock - 1 << kBlock + 2 << true;
    QTest::newRow("one block exactly") << kBlock << kBlock << true;
    QTest::newRow("to the last byte") << size - 100 << quint64(100) << true;
    QTest::newRow("empty at the end") << size << quint64(0) << true;
    QTest::newRow("one byte past the end") << size - 100 << quint64(101) << false;
    QTest::newRow("beyond the end") << size + 1 << quint64(1) << false;
    // Offset plus length wraps here to 1, and in the next row to 7 (8 + 2^64 - 1), so a bounds
    // check on the plain sum would accept both.
    QTest::newRow("offset near 2^64") << ~quint64(0) - 2 << quint64(4) << false;
    QTest::newRow("length near 2^64") << quint64(8) << ~quint64(0) << false;
}

void ByteSourcesTest::readsMatchTheFile()
{
    QFETCH(quint64, offset);
    QFETCH(quint64, length);
    QFETCH(bool, readable);
    const auto source = FileByteSource::open(path("data").c_str());
    QVERIFY(source);
    QCOMPARE(source->size(), uint64_t(content_.size()));
    // Twice: the second read comes from the cache.
    for (int pass = 0; pass < 2; ++pass) {
        const auto bytes = source->readBytes(offset, length);
        QCOMPARE(bytes.has_value(), readable);
        if (readable)
            QVERIFY(std::equal(bytes->begin(), bytes->end(), content_.begin() + long(offset)));
    }
}

void ByteSourcesTest::readsAfterTheFileShrank()
{
    fixture::writeFile(path("shrinking"), content_);
    const auto source = FileByteSource::open(path("shrinking").c_str());
    QVERIFY(source);
    QVERIFY(source->readBytes(0, 16)); // the first block is cached
    // One block and 10 bytes remain while source stays open. The 11-byte read and the one at block
    // 3 lie inside the size seen at open, so checking against that size alone would let them
    // through.
    QVERIFY(::truncate(path("shrinking").c_str(), off_t(kBlock + 10)) == 0);
    QVERIFY(source->readBytes(kBlock, 10));
    QVERIFY(!source->readBytes(kBlock, 11));
    QVERIFY(!source->readBytes(3 * kBlock, 4));
    QVERIFY(!source->readBytes(kBlock - 8, 3 * kBlock)); // a direct read, not through the cache
}

void ByteSourcesTest::byteReaderStaysInside()
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    // The braces matter: with parentheses this line would declare a function named r that takes a
    // span called bytes.
    const glyph::ByteReader r{std::span<const uint8_t>(bytes)};
    QCOMPARE(r.u32(1).value(), 0x05040302u);
    QVERIFY(!r.u32(2));
    QVERIFY(!r.u16(~uint64_t(0)));
    QVERIFY(r.sub(5, 0));
    QVERIFY(!r.sub(4, ~uint64_t(0)));
    QCOMPARE(r.sub(1, 3)->u16(1).value(), 0x0403);
}

void ByteSourcesTest::hugeSparseFileIsReadWhereItPoints()
{
    // 1 GiB of hole between the headers and three icons at the end.
    fixture::PeOptions options;
    options.paddingBeforeResources = uint64_t(1) << 30;
    fixture::writePeSparse(path("huge.exe"),
                           {icontest::group(uint16_t(1), {icontest::image(32, 32, 8)}),
                            icontest::group(uint16_t(2), {icontest::image(16, 16, 4)}),
                            icontest::group(uint16_t(3), {icontest::png(48, 48)})},
                           options);
    auto source = FileByteSource::open(path("huge.exe").c_str());
    QVERIFY(source);
    // The size has to be checked before std::move hands source over to the IconFile.
    QVERIFY(source->size() > options.paddingBeforeResources);
    const auto file = glyph::IconFile::fromSource(std::move(source));
    QCOMPARE(file->iconCount(), size_t(3));
    for (size_t k = 0; k < 3; ++k) {
        auto images = file->images(k);
        QVERIFY(images.render(32).source);
        QVERIFY(images.render(16).source);
    }
    // Taken after the renders, so the count covers their reads too; the limit below is 1 MiB, a
    // 1024th of the padding.
    const uint64_t bytesRead = file->work()[glyph::Work::ByteRead];
    qInfo("bytes read from the 1 GiB file: %llu", (unsigned long long)bytesRead);
    QVERIFY2(bytesRead < 1024 * 1024, qPrintable(QString::number(bytesRead)));
}

QTEST_GUILESS_MAIN(ByteSourcesTest)
#include "ByteSourcesTest.moc"
