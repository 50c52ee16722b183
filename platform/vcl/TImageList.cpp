/*
 * Each added icon is brought to the list's size once and stored twice, as an ARGB image and as a
 * pixmap ready to draw. The lookups take the position AddIcon returned, which holds until Clear
 * empties the list. Masks are not stored but worked out from the alpha on each call.
 */
#include "platform/vcl/TImageList.h"

#include "platform/shell/ShellIcons.h"
#include "platform/vcl/TIcon.h"


namespace {

QImage atSize(const QImage& image, int width, int height)
{
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.width() == width && argb.height() == height)
        return argb;
    // Smooth scaling blends neighbouring pixels, so it runs premultiplied; otherwise colour hidden
    // in transparent pixels would bleed into the edges.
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
}

int TImageList::AddIcon(const TIcon& icon)
{
    // Runs before anything is stored, so a fault that throws leaves the list unchanged.
    if (addFault())
        addFault()(Count());
    QImage colour;
    if (!icon.Empty())
        colour = atSize(IconColorImage(icon.Handle()), width_, height_);
    // Catches an empty icon and also a colour image that came back null.
    if (colour.isNull()) {
        colour = QImage(width_, height_, QImage::Format_ARGB32);
        colour.fill(0);
    }
    images_.push_back({colour, QPixmap::fromImage(colour)});
    return Count() - 1;
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[size_t(index)].colour;
}

QImage TImageList::Mask(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    // The one mask rule, shared with icon handles; only GetIcon and the ICO file need it.
    return MaskFromAlpha(images_[size_t(index)].colour);
}

QPixmap TImageList::Pixmap(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[size_t(index)].shown;
}
