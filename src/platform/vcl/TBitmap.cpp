/*
 * Keeps the two sides apart from the pixels, so a width set while the height is still 0 is
 * remembered until both can make an image.
 */
#include "platform/vcl/TBitmap.h"

#include "platform/system/SafeFileWriter.h"
#include "platform/vcl/BmpFormat.h"

#include <QPainter>

void TBitmap::setWidth(int width)
{
    resize(width, height_);
}

void TBitmap::setHeight(int height)
{
    resize(width_, height);
}

void TBitmap::resize(int width, int height)
{
    width = qMax(width, 0);
    height = qMax(height, 0);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    QImage resized(width, height, QImage::Format_RGB888);
    resized.fill(Qt::white);
    // Widening 4x4 to 6x4 leaves columns 4 and 5 white; when shrinking, the painter clips what no
    // longer fits.
    if (!image_.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, image_);
    }
    image_ = resized;
}

void TBitmap::SaveToFile(const QString& path) const
{
    glyph::writeFileSafely(path, [this] { return glyph::encodeBmp24(image_); });
}
