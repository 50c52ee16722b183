#include "platform/shell/IconSaving.h"

#include "platform/system/SafeFileWriter.h"

namespace glyph {

void saveLargestImageAsPng(const IconLocation& icon, const QString& target)
{
    // The icon is read once the target is known to be writable, and only then.
    writeFileSafely(target, [&] { return StoredIcon(icon).largestImagePng(); });
}

void saveOriginalIcon(const IconLocation& icon, const QString& target)
{
    writeFileSafely(target, [&] { return StoredIcon(icon).originalIcon(); });
}

void savePixelsAsPng(const ArgbPixels& pixels, const QString& target)
{
    writeFileSafely(target, [&] { return pngFile(pixels); });
}

} // namespace glyph
