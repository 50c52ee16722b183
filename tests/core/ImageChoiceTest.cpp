// Which image of a group is shown at 32 and 16 pixels: exact size, else nearest larger, else the
// largest; deepest colour among equal sizes; first on a tie; sizes and depths from the images'
// own headers whatever the directory claims.

#include "tests/support/icons/IconTestSupport.h"

#include <QRegularExpression>
#include <QTest>

using namespace icontest;

class ImageChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
};

namespace {

// One image per token: "WxHxB" a DIB, "png:WxH" a PNG, "badpng:WxH" PNG signature and header
// followed by garbage, "junk" bytes that are no image; "=WxHxB" after a token sets what the
// directory claims.
fixture::Image parseImage(const QString& token)
{
    static const QRegularExpression pattern(
        R"(^(png:|badpng:)?(\d+)x(\d+)(?:x(\d+))?(?:=(\d+)x(\d+)x(\d+))?$)");
    if (token == "junk")
        return junkImage();
    const auto m = pattern.match(token);
    if (!m.hasMatch())
        qFatal("bad image token %s", qPrintable(token));
    const int width = m.captured(2).toInt(), height = m.captured(3).toInt();
    fixture::Image i = m.captured(1) == "png:"      ? png(width, height)
                       : m.captured(1) == "badpng:" ? damagedPng(width, height)
                                                    : image(width, height, m.captured(4).toInt());
    if (!m.captured(5).isEmpty()) {
        i.claimedWidth = m.captured(5).toInt();
        i.claimedHeight = m.captured(6).toInt();
        i.claimedBpp = m.captured(7).toInt();
    }
    return i;
}

} // namespace

void ImageChoiceTest::choice_data()
{
    // clang-format off
    QTest::addColumn<QString>("images");
    QTest::addColumn<QString>("large"); // "POS:WxHxBPP" chosen at 32, or "-"
    QTest::addColumn<QString>("small"); // the same at 16

    QTest::newRow("exact sizes") << "48x48x32 32x32x8 16x16x4" << "2:32x32x8" << "3:16x16x4";
    QTest::newRow("nearest larger") << "64x64x8 24x24x8 48x48x8" << "3:48x48x8" << "2:24x24x8";
    QTest::newRow("largest when all are smaller") << "8x8x8 24x24x8 20x20x32" << "2:24x24x8"
                                                  << "3:20x20x32";
    QTest::newRow("deepest among equal sizes") << "32x32x4 32x32x32 32x32x8" << "2:32x32x32"
                                               << "2:32x32x32";
    QTest::newRow("first on a tie") << "16x16x8 32x32x8 32x32x8" << "2:32x32x8" << "1:16x16x8";
    QTest::newRow("sizes from the image, not the directory")
        << "16x16x8=32x32x8 32x32x8=16x16x8" << "2:32x32x8" << "1:16x16x8";
    QTest::newRow("0x0 entry holding a 194x313 image")
        << "png:194x313=0x0x8 48x48x32" << "2:48x48x32" << "2:48x48x32";
    QTest::newRow("PNG listed as 8-bit is 32-bit") << "32x32x24 png:32x32=32x32x8" << "2:32x32x32"
                                                   << "2:32x32x32";
    QTest::newRow("depth of 0 in the directory") << "32x32x4 32x32x8=32x32x0" << "2:32x32x8"
                                                 << "2:32x32x8";
    QTest::newRow("longer side is the size") << "32x32x4 32x16x8" << "2:32x16x8" << "2:32x16x8";
    QTest::newRow("unusable image skipped") << "junk 32x32x4" << "2:32x32x4" << "2:32x32x4";
    QTest::newRow("PNG that does not decode falls back")
        << "badpng:32x32 16x16x8" << "2:16x16x8" << "2:16x16x8";
    QTest::newRow("no usable image") << "junk badpng:16x16" << "-" << "-";
    // clang-format on
}

void ImageChoiceTest::choice()
{
    QFETCH(QString, images);
    QFETCH(QString, large);
    QFETCH(QString, small);
    std::vector<fixture::Image> list;
    for (const QString& token : images.split(' '))
        list.push_back(parseImage(token));
    const auto file = openBytes(fixture::buildIco(list).bytes);
    auto group = file->images(0);
    QCOMPARE(choiceText(group.chosen(32)), large);
    QCOMPARE(choiceText(group.chosen(16)), small);
    // What render() shows is that choice (or a blank image when there is none).
    QCOMPARE(group.render(32).source, group.chosen(32));
    QCOMPARE(imageSize(group.render(16)), QSize(16, 16));
}

QTEST_GUILESS_MAIN(ImageChoiceTest)
#include "ImageChoiceTest.moc"
