/*
 * Composes one table picture: the backdrop is painted on a canvas of the drawn size, then the
 * image, scaled if needed, is blended over it so that transparent parts let the backdrop through.
 */
#include "forms/details/ImagePicture.h"

#include "forms/details/ImageRowText.h"
#include "platform/shell/ArgbImage.h"

#include <QPainter>

namespace glyph {

namespace {

constexpr int kSquare = 8; // of the checkerboard, in pixels

void paintBackdrop(QPainter& painter, QSize size, Backdrop backdrop)
{
    switch (backdrop) {
    case Backdrop::Light:
        painter.fillRect(QRect(QPoint(), size), QColor(0xFF, 0xFF, 0xFF));
        return;
    case Backdrop::Dark:
        painter.fillRect(QRect(QPoint(), size), QColor(0x30, 0x30, 0x30));
        return;
    case Backdrop::Checkerboard:
        // The parity of column plus row picks the colour: the square at (8, 0) gives 1 and is
        // grey, the one at (8, 8) gives 2 and is white. Squares past the right or bottom edge are
        // clipped by the canvas.
        for (int y = 0; y < size.height(); y += kSquare)
            for (int x = 0; x < size.width(); x += kSquare)
                painter.fillRect(QRect(x, y, kSquare, kSquare), (x / kSquare + y / kSquare) % 2
                                                                    ? QColor(0xCC, 0xCC, 0xCC)
                                                                    : QColor(0xFF, 0xFF, 0xFF));
        return;
    }
}

} // namespace

QPixmap imagePicture(const SharedPixels& pixels, Backdrop backdrop)
{
    const QImage image = sharedQImage(pixels);
    if (image.isNull())
        return {};
    const QSize size = drawnSize(image.width(), image.height());
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // A canvas that could not be allocated is null and cannot be painted on.
    if (canvas.isNull())
        return {};
    QPainter painter(&canvas);
    paintBackdrop(painter, size, backdrop);
    painter.drawImage(0, 0,
                      size == image.size()
                          ? image
                          : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Painting has to end before the canvas is converted.
    painter.end();
    return QPixmap::fromImage(canvas);
}

} // namespace glyph
