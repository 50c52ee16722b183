#include "platform/shell/IconRendering.h"

#include <algorithm>
#include <cstring>

namespace glyph {

QImage blankIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

QRect fitRect(int width, int height, int size)
{
    const int64_t longer = std::max({width, height, 1});
    const int fittedWidth = int(std::max<int64_t>(1, (width * int64_t(size) + longer / 2) / longer));
    const int fittedHeight = int(std::max<int64_t>(1, (height * int64_t(size) + longer / 2) / longer));
    return QRect((size - fittedWidth) / 2, (size - fittedHeight) / 2, fittedWidth, fittedHeight);
}

QImage fitToSquare(const QImage& image, int size)
{
    if (image.isNull() || size < 1)
        return blankIcon(std::max(size, 1));
    if (image.width() == size && image.height() == size)
        return image.convertToFormat(QImage::Format_ARGB32);

    const QRect place = fitRect(image.width(), image.height(), size);
    const int width = place.width(), height = place.height();
    QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (scaled.width() != width || scaled.height() != height)
        scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(0);
    const int left = place.left(), top = place.top();
    for (int y = 0; y < height; ++y)
        std::memcpy(canvas.scanLine(top + y) + 4 * left, scaled.constScanLine(y), size_t(width) * 4);
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

} // namespace glyph
