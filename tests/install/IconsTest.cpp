// The program icon's PNG sizes in packaging/icons: each is what rsvg-convert renders from the SVG
// at that size (so they are not left behind when the SVG changes: render-icons.sh rewrites them),
// square, and transparent around the picture.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pngMatchesSvg_data();
    void pngMatchesSvg();

private:
    QTemporaryDir dir_;
    QString renderer_;
};

namespace {

const QString kIcons = QStringLiteral(GLYPH_ICON_DIR);
const QString kId = QStringLiteral("io.github.glyphbrowser.Glyphbrowser");

// The largest difference of any channel of any pixel, in premultiplied form (so that the colour
// of a fully transparent pixel does not count).
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            largest = std::max(
                {largest, qAbs(qRed(p[col]) - qRed(q[col])), qAbs(qGreen(p[col]) - qGreen(q[col])),
                 qAbs(qBlue(p[col]) - qBlue(q[col])), qAbs(qAlpha(p[col]) - qAlpha(q[col]))});
        }
    }
    return largest;
}

} // namespace

void IconsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    renderer_ = QStandardPaths::findExecutable("rsvg-convert");
    QVERIFY2(!renderer_.isEmpty(), "rsvg-convert not found (Debian package librsvg2-bin)");
}

void IconsTest::pngMatchesSvg_data()
{
    QTest::addColumn<int>("size");
    for (const QString& size : QStringLiteral(GLYPH_ICON_SIZES).split(' ', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(size + "x" + size)) << size.toInt();
}

void IconsTest::pngMatchesSvg()
{
    QFETCH(int, size);
    const QString name = QStringLiteral("%1x%1/%2.png").arg(size).arg(kId);
    const QImage committed(kIcons + "/" + name);
    QVERIFY2(!committed.isNull(), qPrintable(name + " missing"));
    QCOMPARE(committed.size(), QSize(size, size));
    QVERIFY(committed.hasAlphaChannel());
    // The picture leaves the top right corner empty (beside the tiles, above the magnifier).
    QCOMPARE(qAlpha(committed.pixel(size - 1, 0)), 0);

    const QString rendered = dir_.filePath(QStringLiteral("%1.png").arg(size));
    QProcess rsvg;
    rsvg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rsvg.start(renderer_, {"-w", QString::number(size), "-h", QString::number(size), "-o", rendered,
                           kIcons + "/" + kId + ".svg"});
    QVERIFY(rsvg.waitForFinished(60000));
    QCOMPARE(rsvg.exitCode(), 0);
    const QImage fresh(rendered);
    QCOMPARE(fresh.size(), committed.size());
    // A little room for another version of the renderer's anti-aliasing.
    const int difference = largestDifference(committed, fresh);
    QVERIFY2(difference <= 24, qPrintable(QStringLiteral("%1 differs from the SVG by %2: run "
                                                         "packaging/icons/render-icons.sh")
                                              .arg(name)
                                              .arg(difference)));
}

QTEST_GUILESS_MAIN(IconsTest)
#include "IconsTest.moc"
