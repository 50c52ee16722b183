/*
 * Makes the square images that are shown, either blank or scaled by the plain-pixel scaler.
 */
#include "platform/shell/IconRendering.h"

#include "platform/shell/ArgbImage.h"
#include "platform/shell/formats/Scaler.h"

#include <algorithm>

namespace glyph {

QImage blankIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

QImage fitToSquare(const QImage& image, int size)
{
    // A size of 0 or -5 still yields a 1 x 1 blank.
    if (image.isNull() || size < 1)
        return blankIcon(std::max(size, 1));
    if (image.width() == size && image.height() == size)
        return image.convertToFormat(QImage::Format_ARGB32);
    // The scaler takes ArgbPixels, so the image is copied out and back, premultiplied until the
    // last conversion.
    const ArgbPixels fitted = fitPremultipliedToSquare(
        fromQImage(image, QImage::Format_ARGB32_Premultiplied), size);
    return toQImage(fitted, QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
}

} // namespace glyph
