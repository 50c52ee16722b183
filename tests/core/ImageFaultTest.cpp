// Why an image cannot be shown, as the extraction tells it for each image of an icon: cut short,
// a damaged PNG signature, not an image, past the file's work budget, missing from the file, or
// the PNG decoder's own error; nothing for images that decode. Each image is tried in an icon
// file of its own and in a PE group beside a good image, whose decode the fault must not touch.

#include "tests/support/icons/FaultyImages.h"
#include "tests/support/icons/IconTestSupport.h"

#include "core/ImageChoice.h"

#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(glyph::ImageFault)
Q_DECLARE_METATYPE(fixture::Image)
Q_DECLARE_METATYPE(std::vector<fixture::Image>)

namespace glyph {
// For QCOMPARE's message: the fault's code.
char* toString(const ImageFault& fault)
{
    return qstrdup(std::string(faultCode(fault)).c_str());
}
} // namespace glyph

using namespace icontest;

class ImageFaultTest : public QObject {
    Q_OBJECT
private slots:
    void faults_data()
    {
        QTest::addColumn<fixture::Image>("image");
        QTest::addColumn<glyph::ImageFault>("fault");
        QTest::addColumn<bool>("beforeDecoding");
        for (const faulty::Case& c : faulty::cases())
            QTest::newRow(c.name.c_str()) << c.image << c.fault << c.beforeDecoding;
    }

    void faults()
    {
        QFETCH(fixture::Image, image);
        QFETCH(glyph::ImageFault, fault);
        QFETCH(bool, beforeDecoding);
        const glyph::ImageFault checked = beforeDecoding ? fault : glyph::ImageFault{};

        // Asked before the image is decoded, then after.
        const auto ico = openBytes(fixture::buildIco({image}).bytes);
        glyph::IconImages alone = ico->images(0);
        QCOMPARE(alone.fault(0), checked);
        QCOMPARE(alone.pixels(0) != nullptr, !fault);
        QCOMPARE(alone.fault(0), fault);

        // Decoded first, beside a good image in a group, second in its directory.
        const auto pe =
            openBytes(fixture::buildPe({group(uint16_t(1), {png(48, 48), image})}).bytes);
        glyph::IconImages group = pe->images(0);
        QCOMPARE(group.pixels(1) != nullptr, !fault);
        QCOMPARE(group.fault(1), fault);
        QCOMPARE(group.fault(0), glyph::ImageFault{});
        QVERIFY(group.pixels(0));
        QCOMPARE(group.fault(1), fault); // asked again: the same

        // The check reads the image's structure, never its pixels: it costs no decode.
        const auto checkedFile = openBytes(fixture::buildIco({image}).bytes);
        glyph::IconImages unread = checkedFile->images(0);
        unread.fault(0);
        QCOMPARE(checkedFile->work()[glyph::Work::ImageDecoded], 0u);
        QCOMPARE(checkedFile->work()[glyph::Work::ByteInflated], 0u);
        QCOMPARE(checkedFile->work()[glyph::Work::PixelDecoded], 0u);
    }

    // A group's entry naming an image the file does not hold.
    void missing()
    {
        auto built = fixture::buildPe({group(uint16_t(1), {image(16, 16, 8), image(32, 32, 8)})});
        built.put16(built.at("rsrc.groupData[0].entry[1]") + 12, 999);
        const auto file = openBytes(built.bytes);
        glyph::IconImages images = file->images(0);
        QCOMPARE(images.fault(1), glyph::ImageFault{glyph::ImageProblem::Missing});
        QCOMPARE(images.fault(0), glyph::ImageFault{});
    }

    // A budget that pays for reading the group and probing its images but not for decoding the
    // A 256 x 256 image, PNG or bitmap: over budget, and said so as soon as the image is asked
    // for.
    void overBudget_data()
    {
        QTest::addColumn<fixture::Image>("image");
        QTest::newRow("png") << png(256, 256);
        QTest::newRow("bitmap") << image(256, 256, 32);
    }

    void overBudget()
    {
        QFETCH(fixture::Image, image);
        const auto bytes = fixture::buildIco({image}).bytes;
        const auto measure = glyph::IconFile::fromSource(
            std::make_unique<glyph::MemoryByteSource>(bytes), glyph::IconKind::Icons,
            std::make_shared<glyph::WorkMeter>(glyph::kWorkCeiling));
        const glyph::IconImages measured = measure->images(0);
        QCOMPARE(measured.entries().size(), size_t(1));
        const uint64_t probed = measure->work().used;

        const auto poor = glyph::IconFile::fromSource(
            std::make_unique<glyph::MemoryByteSource>(bytes), glyph::IconKind::Icons,
            std::make_shared<glyph::WorkMeter>(probed + 10'000));
        glyph::IconImages images = poor->images(0);
        QCOMPARE(images.entries().size(), size_t(1));
        QCOMPARE(images.fault(0), glyph::ImageFault{}); // its structure is sound
        QCOMPARE(images.pixels(0), nullptr);
        QCOMPARE(images.fault(0), glyph::ImageFault{glyph::ImageProblem::OverBudget});

        // With no budget left for the probe (its read, the last work it does) either.
        const auto none = glyph::IconFile::fromSource(
            std::make_unique<glyph::MemoryByteSource>(bytes), glyph::IconKind::Icons,
            std::make_shared<glyph::WorkMeter>(probed - 1));
        glyph::IconImages unprobed = none->images(0);
        QCOMPARE(unprobed.entries().size(), size_t(1));
        QVERIFY(!unprobed.info(0));
        QCOMPARE(unprobed.fault(0), glyph::ImageFault{glyph::ImageProblem::OverBudget});
    }

    // Codes and texts: one code per reason, one word of ASCII each, and a text for each.
    void codes()
    {
        QSet<QString> seen;
        for (const faulty::Case& c : faulty::cases()) {
            const QString code = QString::fromUtf8(glyph::faultCode(c.fault));
            QVERIFY(!code.contains(QLatin1Char(' ')) && !code.contains(QLatin1Char('\t')));
            QVERIFY(!glyph::faultText(c.fault).empty());
            if (c.fault)
                seen << code;
            else
                QCOMPARE(code, QStringLiteral("-"));
        }
        QCOMPARE(glyph::faultCode({glyph::ImageProblem::Missing}), std::string_view("missing"));
        QCOMPARE(glyph::faultCode({glyph::ImageProblem::OverBudget}),
                 std::string_view("over-budget"));
        QCOMPARE(seen, QSet<QString>({"cut-short", "bad-signature", "not-an-image", "png-crc",
                                      "png-chunks", "png-header", "png-too-large", "png-palette",
                                      "png-no-data", "png-data", "png-filter", "png-end"}));
    }

    // The largest image: the largest area, then the most bits per pixel, then the first; one that
    // does not decode is passed over.
    void largest_data()
    {
        // clang-format off
        QTest::addColumn<std::vector<fixture::Image>>("images");
        QTest::addColumn<int>("largest"); // position from 1; 0: none
        QTest::newRow("largest area") << std::vector{image(16, 16, 32), png(64, 64), image(48, 48, 32)} << 2;
        QTest::newRow("area before depth") << std::vector{image(40, 20, 32), image(30, 30, 4)} << 2;
        QTest::newRow("deeper on the same area") << std::vector{image(32, 32, 8), image(32, 32, 24), image(32, 32, 4)} << 2;
        QTest::newRow("first of equals") << std::vector{image(32, 32, 8), image(32, 32, 8)} << 1;
        QTest::newRow("the largest does not decode")
            << std::vector{image(16, 16, 8), damagedPng(256, 256), image(32, 32, 4)} << 3;
        QTest::newRow("none decodes") << std::vector{junkImage(), damagedPng(64, 64)} << 0;
        // clang-format on
    }

    void largest()
    {
        QFETCH(std::vector<fixture::Image>, images);
        QFETCH(int, largest);
        const auto file = openBytes(fixture::buildPe({group(uint16_t(1), images)}).bytes);
        glyph::IconImages group = file->images(0);
        const auto index = group.largest();
        QCOMPARE(index ? int(*index) + 1 : 0, largest);
    }
};

QTEST_GUILESS_MAIN(ImageFaultTest)
#include "ImageFaultTest.moc"
