// The views on screens of a higher device pixel ratio: each icon drawn from the image chosen for
// its size in pixels, rendered when drawn and only then, redrawn when the ratio changes without a
// new load, while the image lists and the commands keep their 32 x 32 and 16 x 16 images.

#include "forms/main/Main.h"
#include "platform/shell/IconRenderer.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TIcon.h"
#include "platform/vcl/TImageList.h"
#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/ScaleFixture.h"
#include "tests/support/forms/FormHarness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using fixture::scale::colourOf;

// The pixmap the view draws for item k at its current ratio (read after a paint set it).
QPixmap shown(TListView* view, int k)
{
    TListItems* items = view->Items();
    return items->data(items->index(k), Qt::DecorationRole).value<QPixmap>();
}

// Pixels of exactly `argb` in what the view paints.
int paintedPixels(TListView* view, uint32_t argb)
{
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == (argb | 0xFF000000u);
    return count;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Descriptors of this process open on `path`.
int openDescriptors(const QByteArray& path)
{
    const QString target = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFile::symLinkTarget(fds.filePath(fd)) == target;
    return count;
}

} // namespace

class SharperIconsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QByteArray file_;

    QByteArray writeFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const QByteArray path = QFile::encodeName(dir_.path()) + '/' + name;
        fixture::writeFile(path.toStdString(), bytes);
        return path;
    }

    static void showForm(TForm1& form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Paints both views at `ratio` and checks that icon 1 shows the image of `largeSource` and
    // `smallSource` px, rendered for the ratio's pixels.
    static void checkDrawn(TForm1& form, qreal ratio, int largeSource, int smallSource)
    {
        for (auto [view, points, source] : {std::tuple{form.ListView1, 32, largeSource},
                                            std::tuple{form.ListView2, 16, smallSource}}) {
            view->setPixelRatioForTesting(ratio);
            // The views lay out their items at the event loop's next turn.
            int painted = 0;
            QTRY_VERIFY2(
                (painted = paintedPixels(view, colourOf(source))) >= points * points,
                qPrintable(QStringLiteral("%1 px image: %2 pixels").arg(source).arg(painted)));
            const QPixmap pixmap = shown(view, 0);
            const int pixels = ratio > 1 ? int(std::ceil(points * ratio - 1e-6)) : points;
            QCOMPARE(pixmap.width(), pixels);
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(points, points));
            QCOMPARE(pixmap.toImage().pixel(pixels / 2, pixels / 2), colourOf(source));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        file_ = writeFile("four-sizes.exe", fixture::scale::fourSizesPe());
    }

    void viewsDrawTheImageChosenForTheirPixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("largeSource");
        QTest::addColumn<int>("smallSource");
        QTest::newRow("1") << 1.0 << 32 << 16;
        QTest::newRow("1.25: 40 and 20 px") << 1.25 << 48 << 32;
        QTest::newRow("1.5: 48 and 24 px") << 1.5 << 48 << 32;
        QTest::newRow("1.75: 56 and 28 px") << 1.75 << 64 << 32;
        QTest::newRow("2: 64 and 32 px") << 2.0 << 64 << 32;
        QTest::newRow("3: 96 and 48 px") << 3.0 << 64 << 48;
    }

    void viewsDrawTheImageChosenForTheirPixels()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, largeSource);
        QFETCH(int, smallSource);
        TForm1 form;
        form.ListView1->setPixelRatioForTesting(ratio);
        form.ListView2->setPixelRatioForTesting(ratio);
        showForm(form); // its first showing loads an empty path (the file list's first report)
        form.LoadIconsFromFile(file_);
        checkDrawn(form, ratio, largeSource, smallSource);
        if (QTest::currentTestFailed())
            return;

        // The extra images are read from the file only for a ratio above 1, and once per paint.
        const auto renderer = form.sharperImages().lock();
        QVERIFY(renderer);
        QCOMPARE(renderer->openings(), ratio > 1 ? 1 : 0);
        QCOMPARE(renderer->work()[glyph::Work::ImageDecoded] > 0, ratio > 1);
        // The lists keep the load's images, which the commands use.
        QCOMPARE(form.ImageList1->image(0).size(), QSize(32, 32));
        QCOMPARE(form.ImageList1->image(0).pixel(5, 5), colourOf(32));
        QCOMPARE(form.ImageList2->image(0).size(), QSize(16, 16));
        QCOMPARE(form.ImageList2->image(0).pixel(5, 5), colourOf(16));
    }

    void ratioChangeRedrawsWithoutReload()
    {
        TForm1 form;
        showForm(form);
        form.LoadIconsFromFile(file_);
        // A caption edited in the small view survives only if nothing reloads.
        TListItems* items = form.ListView2->Items();
        QVERIFY(items->setData(items->index(1), QStringLiteral("kept"), Qt::EditRole));

        QByteArray bmp1, ico1, bmp2, ico2;
        const QString bmpPath = dir_.filePath("out.bmp"), icoPath = dir_.filePath("out.ico");
        for (const auto& [ratio, large, small] :
             {std::tuple{1.0, 32, 16}, std::tuple{2.0, 64, 32}, std::tuple{1.5, 48, 32},
              std::tuple{1.0, 32, 16}}) {
            checkDrawn(form, ratio, large, small);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(items->data(items->index(1), Qt::DisplayRole).toString(),
                     QStringLiteral("kept"));
            // What the commands take is the same at every ratio.
            for (auto [list, bmp, ico] : {std::tuple{form.ImageList1, &bmp1, &ico1},
                                          std::tuple{form.ImageList2, &bmp2, &ico2}}) {
                TBitmap bitmap;
                list->GetBitmap(0, bitmap);
                bitmap.SaveToFile(bmpPath);
                TIcon icon;
                list->GetIcon(0, icon);
                icon.SaveToFile(icoPath);
                if (bmp->isEmpty()) {
                    *bmp = bytesOf(bmpPath);
                    *ico = bytesOf(icoPath);
                }
                QCOMPARE(bytesOf(bmpPath), *bmp);
                QCOMPARE(bytesOf(icoPath), *ico);
            }
        }
        QCOMPARE(bmp1.size(), 3126);
        QCOMPARE(ico1.size(), 766);
        QCOMPARE(bmp2.size(), 822);
        QCOMPARE(ico2.size(), 318);
    }

    void fileIsClosedBetweenUses()
    {
        TForm1 form;
        form.ListView1->setPixelRatioForTesting(2);
        form.ListView2->setPixelRatioForTesting(2);
        showForm(form);
        form.LoadIconsFromFile(file_);
        QCOMPARE(openDescriptors(file_), 0);
        QTRY_VERIFY(paintedPixels(form.ListView1, colourOf(64)) >= 32 * 32);
        QCOMPARE(openDescriptors(file_), 1);
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(file_), 0, 3 * glyph::IconRenderer::kIdleCloseMs);
        // Images evicted since are read again from a new opening.
        QPixmapCache::clear();
        QVERIFY(paintedPixels(form.ListView1, colourOf(64)) >= 32 * 32);
        QCOMPARE(form.sharperImages().lock()->openings(), 2);
        // A new load lets the last one's renderer go.
        form.LoadIconsFromFile(QByteArray());
        QVERIFY(form.sharperImages().expired());
        QCOMPARE(openDescriptors(file_), 0);
    }

    void sharedImageIsDecodedOncePerOpening()
    {
        // 500 groups naming one 512 px PNG: a paint at ratio 2 renders every icon on screen
        // from one decoding. Its opening goes on with the load's meter, which holds the load's
        // one decoding too.
        const QByteArray path =
            writeFile("shared.dll", fixture::attack::groupsSharingPng(500, 512).bytes);
        TForm1 form;
        showForm(form);
        form.LoadIconsFromFile(path);
        form.ListView1->setPixelRatioForTesting(2);
        form.ListView2->setPixelRatioForTesting(2);
        QTRY_COMPARE(shown(form.ListView1, 0).width(), 64);
        form.ListView2->grab();
        QCOMPARE(shown(form.ListView2, 0).width(), 32);
        const auto renderer = form.sharperImages().lock();
        QCOMPARE(renderer->openings(), 1);
        QCOMPARE(renderer->work()[glyph::Work::ImageDecoded], 2u);
    }

    void changedFileKeepsTheLoadedImages()
    {
        const QByteArray path = writeFile("changing.exe", fixture::scale::fourSizesPe());
        TForm1 form;
        showForm(form);
        form.LoadIconsFromFile(path);
        // Another file of the same name (a download finished, a rebuild): its icons need not be
        // the ones listed, so the views keep the load's images, scaled by Qt.
        std::vector<uint8_t> other = fixture::scale::fourSizesPe();
        other.resize(other.size() + 512, 0);
        fixture::writeFile(path.toStdString(), other);
        form.ListView1->setPixelRatioForTesting(2);
        QTRY_VERIFY(paintedPixels(form.ListView1, colourOf(32)) > 0);
        QCOMPARE(paintedPixels(form.ListView1, colourOf(64)), 0);
        QCOMPARE(shown(form.ListView1, 0).width(), 32);
        QCOMPARE(form.sharperImages().lock()->openings(), 0);
    }
};

GLYPH_FORM_TEST_MAIN(SharperIconsTest)

#include "SharperIconsTest.moc"
