#include "platform/vcl/TIcon.h"

#include "platform/system/Exceptions.h"
#include "platform/system/SafeFileWriter.h"
#include "platform/vcl/IcoFormat.h"

TIcon::~TIcon()
{
    if (handle_)
        DestroyIcon(handle_);
}

void TIcon::setHandle(HICON handle)
{
    if (handle == handle_)
        return;
    if (handle_)
        DestroyIcon(handle_);
    handle_ = handle;
}

void TIcon::SaveToFile(const QString& path) const
{
    // The file is created before the handle is looked at, so an uncreatable file is reported
    // first; an empty icon then leaves nothing behind.
    glyph::writeFileSafely(path, [this] {
        if (!handle_)
            throw EInvalidGraphic();
        return glyph::encodeIco16(glyph::iconColorImage(handle_));
    });
}
