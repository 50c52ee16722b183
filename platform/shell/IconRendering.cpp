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

QImage fitToSquare(const QImage& image, int size)
{
    if (image.isNull() || size < 1)
        return blankIcon(std::max(size, 1));
    if (image.width() == size && image.height() == size)
        return image.convertToFormat(QImage::Format_ARGB32);

    const int64_t longer = std::max(image.width(), image.height());
    const int width = int(std::max<int64_t>(1, (image.width() * int64_t(size) + longer / 2) / longer));
    const int height = int(std::max<int64_t>(1, (image.height() * int64_t(size) + longer / 2) / longer));
    QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (scaled.width() != width || scaled.height() != height)
        scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(0);
    const int left = (size - width) / 2, top = (size - height) / 2;
    for (int y = 0; y < height; ++y)
        std::memcpy(canvas.scanLine(top + y) + 4 * left, scaled.constScanLine(y), size_t(width) * 4);
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

} // namespace glyph
