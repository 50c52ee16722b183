#include "platform/vcl/TImageList.h"

#include "platform/shell/ShellIcons.h"
#include "platform/vcl/TIcon.h"

#include <algorithm>
#include <cmath>

namespace {

QImage atSize(const QImage& image, int width, int height)
{
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.width() == width && argb.height() == height)
        return argb;
    return argb.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

TImageList::AddFault& addFault()
{
    static TImageList::AddFault fault;
    return fault;
}

} // namespace

void TImageList::setAddFaultForTesting(AddFault fault)
{
    addFault() = std::move(fault);
}

TImageList::TImageList(QObject* parent, int width, int height)
    : QObject(parent), width_(width), height_(height)
{
}

void TImageList::Clear()
{
    images_.clear();
    sharper_ = nullptr;
    pixmaps_.clear();
    sharperPixmaps_.clear();
}

void TImageList::setSharperImages(Renderer renderer)
{
    sharper_ = std::move(renderer);
    sharperPixmaps_.clear();
}

int TImageList::pixelsFor(int points, qreal ratio)
{
    // Rounded up; a hair's breadth of floating-point error (1.1 x 32 = 35.2000...1) does not add
    // a pixel to an exact product.
    return int(std::ceil(points * ratio - 1e-6));
}

int TImageList::AddIcon(const TIcon& icon)
{
    if (addFault())
        addFault()(Count());
    QImage colour;
    if (!icon.Empty())
        colour = atSize(glyph::iconColorImage(icon.Handle()), width_, height_);
    if (colour.isNull()) {
        // One blank image serves every empty slot of the list.
        if (blank_.isNull()) {
            blank_ = QImage(width_, height_, QImage::Format_ARGB32);
            blank_.fill(0);
        }
        colour = blank_;
    }
    images_.push_back(colour);
    return Count() - 1;
}

QImage TImageList::image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[size_t(index)];
}

QImage TImageList::mask(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    // The one mask rule, shared with icon handles; only GetIcon and the ICO file need it.
    return glyph::maskFromAlpha(images_[size_t(index)]);
}

QPixmap TImageList::pixmap(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const QImage& image = images_[size_t(index)];
    // Keyed by the pixels' identity: images that share their data share the pixmap too.
    return pixmaps_.find(image.cacheKey(), [&image] { return QPixmap::fromImage(image); });
}

QPixmap TImageList::pixmap(int index, qreal ratio) const
{
    if (ratio <= 1 || !sharper_ || index < 0 || index >= Count())
        return pixmap(index);
    const int side = std::max(width_, height_);
    const int pixels = pixelsFor(side, ratio);
    if (pixels <= side)
        return pixmap(index);
    const QPixmap shown = sharperPixmaps_.find(qint64(index) << 32 | pixels, [&] {
        QPixmap rendered = QPixmap::fromImage(sharper_(index, pixels));
        rendered.setDevicePixelRatio(qreal(pixels) / side);
        return rendered;
    });
    return shown.isNull() ? pixmap(index) : shown;
}
