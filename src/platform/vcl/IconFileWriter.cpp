// TIcon::SaveToFile: the icon's image as a 16-colour ICO file.

#include "platform/vcl/TIcon.h"

#include "platform/system/Exceptions.h"
#include "platform/vcl/IcoFormat.h"
#include "platform/system/SafeFileWriter.h"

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
