/*
 * Reads a window's position and frame widths from the output of xwininfo and xprop, then uses them
 * to cut the title bar out of a screenshot and isolate the title's near-white pixels. The frame
 * must be current when the screenshot is taken, since the bar is located by screen coordinates
 * alone.
 */
#include "tests/support/x11/TitleBar.h"

#include <QRegularExpression>

namespace title_bar {

namespace {

bool isTitleText(QRgb pixel)
{
    return qRed(pixel) >= 0xF0 && qGreen(pixel) >= 0xF0 && qBlue(pixel) >= 0xF0;
}

} // namespace

std::optional<Frame> frameOf(const XServer& x, const QString& id)
{
    const QString info = QString::fromLatin1(x.run(QStringLiteral("xwininfo"), {"-id", id}));
    const auto field = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)))
                .match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const QString extents =
        QString::fromLatin1(x.run(QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"}));
    const QRegularExpressionMatch e =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!e.hasMatch() || !info.contains(QLatin1String("IsViewable")))
        return std::nullopt;
    Frame frame;
    frame.client = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                         field("Width"), field("Height"));
    // The property lists left, right, top, bottom, but QMargins takes left, top, right, bottom, so
    // the middle two change places.
    frame.extents = QMargins(e.captured(1).toInt(), e.captured(3).toInt(), e.captured(2).toInt(),
                             e.captured(4).toInt());
    return frame;
}

QImage activeTitleLetters(const QImage& screen, const Frame& frame)
{
    const QRect outer = frame.outer();
    // A window may stand partly off the screen; the cut keeps the pixel reads within the image.
    const QRect bar = QRect(outer.left(), outer.top(), outer.width(), frame.extents.top())
                          .intersected(screen.rect());
    if (bar.isEmpty())
        return {};
    // Runs of columns holding text pixels; letters of one word are at most a few pixels apart.
    constexpr int kGap = 4;
    int bestStart = -1, bestEnd = -1, start = -1, last = -1;
    for (int x = bar.left(); x <= bar.right() + kGap; ++x) {
        bool text = false;
        for (int y = bar.top(); x <= bar.right() && y <= bar.bottom() && !text; ++y)
            text = isTitleText(screen.pixel(x, y));
        if (text) {
            // Text in columns 10 and 14 is one run, as the distance is 4; text next found in
            // column 19 starts another.
            if (start < 0 || x - last > kGap)
                start = x;
            last = x;
            // The best width starts at 0, so a run of a single column is not taken.
            if (last - start > bestEnd - bestStart) {
                bestStart = start;
                bestEnd = last;
            }
        }
    }
    if (bestStart < 0)
        return {};
    // The mask starts at the first letter but keeps the bar's full height, so it does not depend
    // on where the title stands horizontally.
    QImage letters(bestEnd - bestStart + 1, bar.height(), QImage::Format_Mono);
    letters.fill(0);
    letters.setColor(0, qRgb(0, 0, 0));
    letters.setColor(1, qRgb(255, 255, 255));
    for (int x = bestStart; x <= bestEnd; ++x)
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            if (isTitleText(screen.pixel(x, y)))
                letters.setPixel(x - bestStart, y - bar.top(), 1);
    return letters;
}

} // namespace title_bar
