/*
 * Turns the data of a stored icon image into the Japanese texts of the details window.
 * imageRowText() starts from placeholders and replaces those for which the image has data, taking
 * the remark from faultDescription() or from drawnSize(). The picture code uses drawnSize() too,
 * so the size named in a remark is the size drawn.
 */
#include "forms/details/ImageRowText.h"

#include "platform/system/FileNameText.h"

#include <QLocale>

#include <algorithm>

namespace glyph {

namespace {

QString times(int width, int height)
{
    return QStringLiteral("%1 × %2").arg(width).arg(height);
}

QString pngDescription(PngError error)
{
    switch (error) {
    case PngError::Checksum:
        return QStringLiteral("チェックサムが合いません");
    case PngError::Chunks:
        return QStringLiteral("チャンクの並びが不正です");
    case PngError::Header:
        return QStringLiteral("ヘッダーの値が不正です");
    case PngError::TooLarge:
        return QStringLiteral("大きすぎます");
    case PngError::Palette:
        return QStringLiteral("パレットが壊れているか、ありません");
    case PngError::NoImageData:
        return QStringLiteral("画像データがありません");
    case PngError::ImageData:
        return QStringLiteral("画像データを展開できません");
    case PngError::Filter:
        return QStringLiteral("行のフィルターが不正です");
    case PngError::End:
        return QStringLiteral("終端のチャンクにデータがあります");
    // PNG errors without a text of their own end here.
    default:
        return QStringLiteral("復号できません");
    }
}

} // namespace

QSize drawnSize(int width, int height)
{
    // Sides of zero or less become 1, which also keeps the scaling below from dividing by zero.
    const QSize own(std::max(width, 1), std::max(height, 1));
    if (own.width() <= kLargestDrawn && own.height() <= kLargestDrawn)
        return own;
    // 256 x 64 becomes 128 x 32. For 512 x 2 the height comes out as 0 in whole pixels, and
    // expandedTo() raises it to 1, giving 128 x 1.
    return own.scaled(kLargestDrawn, kLargestDrawn, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QString faultDescription(ImageFault fault)
{
    switch (fault.problem) {
    case ImageProblem::None:
        return {};
    case ImageProblem::Missing:
        return QStringLiteral("ファイルにありません");
    case ImageProblem::CutShort:
        return QStringLiteral("データが途中で切れています");
    case ImageProblem::BadSignature:
        return QStringLiteral("PNG の署名が壊れています");
    case ImageProblem::NotAnImage:
        return QStringLiteral("対応していない画像形式です");
    case ImageProblem::OverBudget:
        return QStringLiteral("ファイルの作業量の上限を超えます");
    // Here fault.png says which PNG error it was; the other cases do not read it.
    case ImageProblem::PngDecoder:
        return QStringLiteral("PNG: ") + pngDescription(fault.png);
    }
    return {};
}

ImageRowText imageRowText(const StoredIconImage& image)
{
    ImageRowText row;
    row.number = QString::number(image.position);
    // The cells that depend on a header or on stored data start as a dash and keep it when that
    // part is absent.
    row.size = row.colours = row.format = row.bytes = QStringLiteral("-");
    if (image.info) {
        row.size = times(image.info->width, image.info->height);
        row.colours = QStringLiteral("%1 ビット").arg(image.info->bpp);
        row.format = image.info->encoding == ImageEncoding::Png ? QStringLiteral("PNG")
                                                                : QStringLiteral("ビットマップ");
    }
    // The test is for presence, so a count of zero would be shown as 0. The fixed locale groups
    // digits the same way whatever the user's settings: 12345 becomes 12,345.
    if (image.storedBytes)
        row.bytes =
            QLocale(QLocale::Japanese, QLocale::Japan).toString(qulonglong(*image.storedBytes));
    // Both views are tested first, since either single test would also match and name just one of
    // them.
    if (image.shownLarge && image.shownSmall)
        row.shown = QStringLiteral("32 × 32 と 16 × 16");
    else if (image.shownLarge)
        row.shown = QStringLiteral("32 × 32");
    else if (image.shownSmall)
        row.shown = QStringLiteral("16 × 16");
    // A fault takes precedence over the note on scaling. Without one, a 256 x 256 image gets a
    // remark naming 128 × 128, and an image drawn at its own size gets none.
    if (image.fault) {
        row.remark = QStringLiteral("表示できません: ") + faultDescription(image.fault);
    } else if (image.pixels) {
        const QSize drawn = drawnSize(image.pixels->width, image.pixels->height);
        if (drawn != QSize(image.pixels->width, image.pixels->height))
            row.remark = times(drawn.width(), drawn.height()) + QStringLiteral(" に縮小して表示");
    }
    return row;
}

QString iconSummary(const IconLocation& icon, const GroupName& group, size_t images,
                    bool overBudget)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole path.
    const QString file = fileNameText(icon.path.mid(icon.path.lastIndexOf('/') + 1));
    // The index counts from 0 and the text from 1: index 1 is shown as 2.
    QString text = file + QStringLiteral(" のアイコン ") + QString::number(icon.icon + 1);
    // A group is named by number or by string; if it holds neither, the brackets are left out.
    if (const auto* id = std::get_if<uint16_t>(&group))
        text += QStringLiteral(" (グループ #") + QString::number(*id) + QLatin1Char(')');
    else if (const auto* name = std::get_if<std::string>(&group))
        text += QStringLiteral(" (グループ ") + QString::fromStdString(*name) + QLatin1Char(')');
    if (overBudget)
        return text
               + QStringLiteral(": ファイルの作業量の上限を超えるため、イメージを読み込めません");
    return text + QStringLiteral(": ") + QString::number(images) + QStringLiteral(" 個のイメージ");
}

} // namespace glyph
