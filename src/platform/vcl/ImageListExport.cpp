// TImageList's export side: an image as a bitmap on white, or as a new icon handle.

#include "platform/system/Exceptions.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TIcon.h"
#include "platform/vcl/TImageList.h"

#include <QPainter>

void TImageList::GetBitmap(int index, TBitmap& bitmap) const
{
    bitmap.setHeight(height_);
    bitmap.setWidth(width_);
    bitmap.Canvas().fill(Qt::white);
    const QImage image = this->image(index);
    if (image.isNull())
        return; // an index out of range leaves the bitmap white
    // Source-over: transparent parts stay white, soft edges blend into it as on screen.
    QPainter painter(&bitmap.Canvas());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, image);
}

void TImageList::GetIcon(int index, TIcon& icon) const
{
    const QImage image = this->image(index);
    if (image.isNull()) {
        icon.setHandle(nullptr); // an index out of range leaves the icon empty
        return;
    }
    // The handle derives its mask from the same rule as Mask(): alpha below 128 is transparent.
    HICON handle = glyph::createIconFromImage(image);
    if (!handle)
        throw EOutOfResources();
    icon.setHandle(handle);
}
