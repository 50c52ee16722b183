/*
 * Answers questions about one icon from an IconFile that the constructor opens and keeps for the
 * object's life. The image methods start from group(), which fetches the group anew, and call
 * checkRead() again before handing out their result. images() records a fault per image and goes
 * on, while largestImagePng() and originalIcon() turn a spent budget or a missing image into an
 * exception. The two free functions at the end need no open file.
 */
#include "platform/shell/StoredIcon.h"

#include "core/GroupIconFile.h"
#include "core/PngOutput.h"
#include "platform/system/Exceptions.h"
#include "platform/system/FileNameText.h"

#include <string>

namespace glyph {

StoredIcon::StoredIcon(IconLocation location) : location_(std::move(location))
{
    // Comes before the open and the icon check, so that a replaced file is reported as changed and
    // not as lacking the icon. A file whose identity can no longer be had counts as changed too.
    if (location_.loaded) {
        const auto now = FileIdentity::of(location_.path.constData());
        if (!now || !(*now == *location_.loaded))
            throw Exception(QStringLiteral("ファイル %1 は読み込んだ後に変更されています。"
                                           "もう一度開いてください")
                                .arg(fileText()));
    }
    std::string whyNot;
    file_ = IconFile::open(location_.path.constData(), &whyNot);
    if (!file_)
        throw Exception(QStringLiteral("ファイル %1 を読み込めません (%2)")
                            .arg(fileText(), QString::fromLocal8Bit(whyNot.c_str())));
    // The index counts from 0 and the message from 1: with 3 icons, index 2 passes and index 3 is
    // reported as icon 4. A file without icons fails here for every index.
    if (location_.icon >= file_->iconCount())
        throw Exception(
            QStringLiteral("ファイル %1 にアイコン %2 はありません").arg(fileText(), number()));
}

StoredIcon::~StoredIcon() = default;

QString StoredIcon::fileText() const
{
    return fileNameText(location_.path);
}

QString StoredIcon::number() const
{
    return QString::number(location_.icon + 1);
}

GroupName StoredIcon::groupName() const
{
    return file_->groupName(location_.icon);
}

void StoredIcon::checkRead() const
{
    // Callers ask this before they judge what they got, so that a failed read is not reported as
    // an image that does not decode.
    if (file_->readFailed())
        throw Exception(QStringLiteral("ファイル %1 は読み込み中に変更されました。"
                                       "もう一度開いてください")
                            .arg(fileText()));
}

void StoredIcon::overBudget() const
{
    throw Exception(
        QStringLiteral("ファイル %1 のアイコン %2 は、ファイルの作業量の上限を超えるため"
                       "読み込めません")
            .arg(fileText(), number()));
}

IconImages StoredIcon::group()
{
    IconImages images = file_->images(location_.icon);
    checkRead();
    return images;
}

std::vector<StoredIconImage> StoredIcon::images(bool* overBudget)
{
    // The local variable hides the method of the same name, hence this->.
    IconImages group = this->group();
    if (overBudget)
        *overBudget = group.overBudget();
    const auto large = group.chosen(32);
    const auto small = group.chosen(16);
    std::vector<StoredIconImage> records;
    records.reserve(group.entries().size());
    for (size_t i = 0; i < group.entries().size(); ++i) {
        StoredIconImage record;
        record.position = int(i) + 1;
        record.info = group.info(i);
        if (const auto range = storedImage(group.entries()[i]))
            record.storedBytes = range->length;
        // Decoded first, so that the fault says what the decoder found.
        record.pixels = group.pixels(i);
        // An image that does not decode always carries its reason (the store's probe, check or
        // decode, a refusal by the budget included).
        record.fault = record.pixels ? ImageFault{} : group.fault(i);
        // Positions count from 1, so the entry at i = 2 matches a chosen position of 3. When
        // nothing was chosen for a size, its flag stays false throughout.
        record.shownLarge = large && large->position == record.position;
        record.shownSmall = small && small->position == record.position;
        records.push_back(std::move(record));
    }
    // A read can fail during any decode above, and then the whole list is dropped, not just the
    // image concerned.
    checkRead();
    return records;
}

QByteArray StoredIcon::largestImagePng()
{
    IconImages group = this->group();
    // The count runs on for the whole file, so only a rise during this call tells that this
    // request was refused something.
    const uint64_t refusedBefore = file_->work().refused;
    const auto index = group.largest();
    const SharedPixels pixels = index ? group.pixels(*index) : nullptr;
    const auto png = pixels ? encodePng(*pixels, file_->meter().get()) : std::nullopt;
    checkRead();
    // A missing PNG with the count gone from 2 to 3 is a matter of budget; with the count still at
    // 2, the tests below find the reason. A PNG that was made is kept even if the count rose.
    if (group.overBudget() || (!png && file_->work().refused != refusedBefore))
        overBudget();
    // Tested before the PNG, which is missing in this case as well; what remains for the next test
    // is an encoder failure.
    if (!pixels)
        throw Exception(
            QStringLiteral("アイコン %1 には表示できるイメージがありません").arg(number()));
    if (!png)
        throw EOutOfResources();
    // QByteArray copies the bytes, which it must, as the encoder's buffer ends with this call.
    return QByteArray(png->data(), qsizetype(png->size()));
}

QByteArray StoredIcon::originalIcon()
{
    IconImages group = this->group();
    const GroupIconFile ico(*file_, group);
    // Asked before problem(), so that the budget's message takes precedence over the ones below.
    if (group.overBudget() || ico.overBudget())
        overBudget();
    switch (ico.problem()) {
    case GroupIconFile::Problem::None:
        break;
    case GroupIconFile::Problem::NoImage:
        throw Exception(
            QStringLiteral("アイコン %1 のイメージはファイルにありません").arg(number()));
    case GroupIconFile::Problem::TooLarge:
        throw Exception(
            QStringLiteral("アイコン %1 は大きすぎて 1 つのアイコン ファイルに収まりません (4 GiB)")
                .arg(number()));
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(ico.length()));
    // Each piece is appended as a copy, so the view need not last beyond the callback.
    const auto copied = ico.write([&](std::string_view piece) {
        bytes.append(piece.data(), qsizetype(piece.size()));
        return true;
    });
    // Comes before the test of the copy's outcome: a copy cut short by a failed read is reported
    // as a changed file, any other unfinished copy as over budget.
    checkRead();
    if (copied != GroupIconFile::Copy::Done)
        overBudget();
    return bytes;
}

QString offeredName(const IconLocation& icon, const QString& suffix)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole path.
    const QString name = fileNameText(icon.path.mid(icon.path.lastIndexOf('/') + 1));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is no extension: ".icons" stays whole, while "a.b.dll" with index 0 and
    // suffix ".ico" gives "a.b-1.ico".
    const QString base = dot > 0 ? name.left(dot) : name;
    return base + QLatin1Char('-') + QString::number(icon.icon + 1) + suffix;
}

QByteArray pngFile(const ArgbPixels& pixels)
{
    const auto png = encodePng(pixels);
    if (!png)
        throw EOutOfResources();
    return QByteArray(png->data(), qsizetype(png->size()));
}

} // namespace glyph
