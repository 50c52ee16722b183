// The icon details window on its own: one row per image of the group in stored order with its
// number, size, bits per pixel, encoding, stored byte count, the view that shows it and a remark
// (drawn smaller, or why it cannot be shown); each picture at its own size (256 pixels drawn at
// 128) over the background chosen; the selected image saved as the PNG file the tool writes for
// it, or copied with its alpha; Escape closes it.

#include "tests/support/files/Files.h"
#include "tests/support/forms/DetailsFixture.h"
#include "tests/support/forms/FormHarness.h"
#include "tests/support/forms/SaveDialogScript.h"

#include "core/PngOutput.h"
#include "forms/details/IconDetails.h"
#include "platform/shell/ArgbImage.h"
#include "platform/vcl/TSaveDialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QTableWidget>

namespace {

using files::contents;

QStringList rowTexts(const glyph::IconDetailsWindow& window, int row)
{
    QStringList texts;
    for (int column = 0; column < window.Images->columnCount(); ++column)
        texts << (column == 1 ? QString() : window.Images->item(row, column)->text());
    return texts;
}

QPixmap picture(const glyph::IconDetailsWindow& window, int row)
{
    return window.Images->item(row, 1)->data(Qt::DecorationRole).value<QPixmap>();
}

} // namespace

class DetailsWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QByteArray file_;

    glyph::IconLocation icon(size_t k) const
    {
        return {file_, k, glyph::FileIdentity::of(file_.constData())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        file_ = details_fixture::write(dir_.path());
    }

    void rows_data()
    {
        // clang-format off
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts"); // number, (picture), size, colours, format, bytes, shown, remark
        const auto first = details_fixture::firstIcon();
        const auto bytes = [](const fixture::Image& image) {
            return QLocale(QLocale::Japanese, QLocale::Japan).toString(details_fixture::storedBytes(image));
        };
        QTest::newRow("1-bit bitmap") << 0 << 0 << QStringList{"1", "", "16 × 16", "1 ビット", "ビットマップ", bytes(first[0]), "", ""};
        QTest::newRow("4-bit bitmap, shown at 16") << 0 << 1 << QStringList{"2", "", "16 × 16", "4 ビット", "ビットマップ", bytes(first[1]), "16 × 16", ""};
        QTest::newRow("8-bit bitmap") << 0 << 2 << QStringList{"3", "", "32 × 32", "8 ビット", "ビットマップ", bytes(first[2]), "", ""};
        QTest::newRow("16-bit bitmap") << 0 << 3 << QStringList{"4", "", "32 × 32", "16 ビット", "ビットマップ", bytes(first[3]), "", ""};
        QTest::newRow("24-bit bitmap") << 0 << 4 << QStringList{"5", "", "24 × 24", "24 ビット", "ビットマップ", bytes(first[4]), "", ""};
        QTest::newRow("32-bit bitmap, shown at 32") << 0 << 5 << QStringList{"6", "", "32 × 32", "32 ビット", "ビットマップ", bytes(first[5]), "32 × 32", ""};
        QTest::newRow("32-bit bitmap with alpha") << 0 << 6 << QStringList{"7", "", "48 × 48", "32 ビット", "ビットマップ", bytes(first[6]), "", ""};
        QTest::newRow("64 px PNG") << 0 << 7 << QStringList{"8", "", "64 × 64", "32 ビット", "PNG", bytes(first[7]), "", ""};
        QTest::newRow("256 px PNG, drawn smaller") << 0 << 8 << QStringList{"9", "", "256 × 256", "32 ビット", "PNG", bytes(first[8]), "", "128 × 128 に縮小して表示"};
        QTest::newRow("no image") << 0 << 9 << QStringList{"10", "", "-", "-", "-", "80", "", "表示できません: 対応していない画像形式です"};
        QTest::newRow("icon 2, shown at 32") << 1 << 0 << QStringList{"1", "", "32 × 32", "32 ビット", "ビットマップ", bytes(details_fixture::secondIcon()[0]), "32 × 32", ""};
        QTest::newRow("icon 2, 8-bit, shown at 16") << 1 << 1 << QStringList{"2", "", "16 × 16", "8 ビット", "ビットマップ", bytes(details_fixture::secondIcon()[1]), "16 × 16", ""};
        // clang-format on
    }

    void rows()
    {
        QFETCH(int, icon);
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        glyph::IconDetailsWindow window(this->icon(size_t(icon)), nullptr);
        QCOMPARE(window.Images->rowCount(), icon == 0 ? 10 : 2);
        QCOMPARE(rowTexts(window, row), texts);
        // Drawn at its own size, or at most 128 pixels; nothing for an image that cannot be shown.
        const QPixmap drawn = picture(window, row);
        const glyph::StoredIconImage& image = window.images()[size_t(row)];
        if (!image.pixels) {
            QVERIFY(drawn.isNull());
        } else {
            const QSize own(image.pixels->width, image.pixels->height);
            QCOMPARE(drawn.size(), own.width() > 128 ? QSize(128, 128) : own);
        }
    }

    void summaryAndTitle()
    {
        glyph::IconDetailsWindow first(icon(0), nullptr);
        QCOMPARE(first.windowTitle(), QStringLiteral("アイコンの詳細 - icons-1"));
        QCOMPARE(first.Summary->text(),
                 QStringLiteral("icons.exe のアイコン 1 (グループ #1): 10 個のイメージ"));
        glyph::IconDetailsWindow third(icon(2), nullptr);
        QCOMPARE(third.Summary->text(),
                 QStringLiteral("icons.exe のアイコン 3 (グループ #3): 1 個のイメージ"));
        QCOMPARE(rowTexts(third, 0).last(),
                 QStringLiteral("表示できません: 対応していない画像形式です"));
    }

    // The 48 px bitmap's (image 7's) top-left quarter is transparent: there the picture shows the
    // background, elsewhere the image.
    void backgrounds_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QRgb>("corner"); // pixel (0, 0), in the first square of the checkerboard
        QTest::addColumn<QRgb>("second"); // pixel (8, 0), in the second
        QTest::newRow("checkerboard") << 0 << qRgb(0xFF, 0xFF, 0xFF) << qRgb(0xCC, 0xCC, 0xCC);
        QTest::newRow("light") << 1 << qRgb(0xFF, 0xFF, 0xFF) << qRgb(0xFF, 0xFF, 0xFF);
        QTest::newRow("dark") << 2 << qRgb(0x30, 0x30, 0x30) << qRgb(0x30, 0x30, 0x30);
    }

    void backgrounds()
    {
        QFETCH(int, choice);
        QFETCH(QRgb, corner);
        QFETCH(QRgb, second);
        glyph::IconDetailsWindow window(icon(0), nullptr);
        QCOMPARE(window.Background->count(), 3);
        QCOMPARE(window.Background->itemText(0), QStringLiteral("市松模様"));
        QCOMPARE(window.Background->itemText(1), QStringLiteral("明るい"));
        QCOMPARE(window.Background->itemText(2), QStringLiteral("暗い"));
        window.Background->setCurrentIndex(choice == 0 ? 2 : 0); // another one first
        window.Background->setCurrentIndex(choice);
        const QImage drawn = picture(window, 6).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.pixel(0, 0), corner);
        QCOMPARE(drawn.pixel(8, 0), second);
        const fixture::Pixels pattern = details_fixture::seeThrough(48);
        QCOMPARE(drawn.pixel(30, 30), pattern.at(30, 30) | 0xFF000000u);
    }

    // The selected image saved: the PNG file of its own pixels, as --png-all encodes them.
    void saveImage_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("1-bit bitmap") << 0 << "icons-1-16x16-1.png";
        QTest::newRow("32-bit bitmap with alpha") << 6 << "icons-1-48x48-32.png";
        QTest::newRow("256 px PNG") << 8 << "icons-1-256x256-32.png";
    }

    void saveImage()
    {
        QFETCH(int, row);
        QFETCH(QString, proposed);
        QTemporaryDir target;
        QVERIFY(target.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(target.path()));
        glyph::IconDetailsWindow window(icon(0), nullptr);
        window.show();
        window.Images->selectRow(row);
        QVERIFY(window.SaveImage->isEnabled());
        harness::Reports reports;
        const harness::Seen seen = harness::run([&] { window.SaveImage->click(); }, {});
        QDir::setCurrent(previous);
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error));
        QCOMPARE(seen.proposed, proposed);
        QCOMPARE(seen.nameFilter, QStringLiteral("PNGファイル(*.png)"));
        QCOMPARE(reports.texts, QStringList());
        const QByteArray bytes = contents(target.filePath(proposed));
        const auto& image = *window.images()[size_t(row)].pixels;
        QCOMPARE(bytes, QByteArray::fromStdString(*glyph::encodePng(image)));
        QCOMPARE(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32),
                 glyph::sharedQImage(window.images()[size_t(row)].pixels));
    }

    // Copy puts the selected image on the clipboard with its alpha; Ctrl+C does the same. An image
    // that cannot be shown can be neither saved nor copied.
    void copyImage()
    {
        glyph::IconDetailsWindow window(icon(0), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Images->selectRow(6);
        QGuiApplication::clipboard()->clear();
        window.CopyImage->click();
        const QImage expected = glyph::sharedQImage(window.images()[6].pixels);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32),
                 expected);

        window.Images->selectRow(1);
        QGuiApplication::clipboard()->clear();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.Images->setFocus();
        QTest::keyClick(window.Images, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32),
                 glyph::sharedQImage(window.images()[1].pixels));

        window.Images->selectRow(9);
        QVERIFY(!window.SaveImage->isEnabled());
        QVERIFY(!window.CopyImage->isEnabled());
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keyClick(window.Images, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void escapeCloses()
    {
        glyph::IconDetailsWindow window(icon(1), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(window.Images, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }
};

GLYPH_FORM_TEST_MAIN(DetailsWindowTest)
#include "DetailsWindowTest.moc"
