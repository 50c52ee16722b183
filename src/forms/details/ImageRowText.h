#pragma once
// The texts of the icon details window: a line on the icon and, for each image of its group, the
// cells of its row.

#include "platform/shell/StoredIcon.h"

#include <QSize>
#include <QString>

namespace glyph {

// The largest side an image is drawn at in the window; a larger one is scaled down to it.
constexpr int kLargestDrawn = 128;

struct ImageRowText {
    QString number;  // its position in the group, from 1
    QString size;    // "256 × 256"; "-" without a header
    QString colours; // "32 ビット"; "-" without a header
    QString format;  // "PNG" or "ビットマップ"; "-" without a header
    QString bytes;   // its stored byte count ("12,345"); "-" when it is missing
    QString shown;   // which view shows it: "32 × 32", "16 × 16", both, or nothing
    QString remark;  // that it is drawn smaller, or why it cannot be shown
};

ImageRowText imageRowText(const StoredIconImage& image);

// Why an image cannot be shown, in a few words ("データが途中で切れています").
QString faultDescription(ImageFault fault);

// "three.exe のアイコン 2 (グループ #2): 8 個のイメージ"; says so when the file's work budget
// left out the group's directory.
QString iconSummary(const IconLocation& icon, const GroupName& group, size_t images,
                    bool overBudget);

// The size an image of `width` x `height` is drawn at: its own, or scaled down (aspect kept) to
// fit kLargestDrawn.
QSize drawnSize(int width, int height);

} // namespace glyph
