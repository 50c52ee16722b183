#include "resources/MainIcon.h"

#include "platform/shell/ArgbImage.h"
#include "platform/shell/formats/IconFile.h"
#include "platform/shell/formats/MemoryByteSource.h"

#include <QPixmap>

#include <cstddef>

// Written by mkicon into the generated source.
extern const unsigned char glyphMainIconIco[];
extern const std::size_t glyphMainIconIcoSize;

QByteArray MainIconFileBytes()
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(glyphMainIconIco),
                                   qsizetype(glyphMainIconIcoSize));
}

QImage MainIconImage()
{
    // Read by the same readers as every icon file the program shows.
    const QByteArray bytes = MainIconFileBytes();
    const auto file = glyph::IconFile::fromSource(std::make_unique<glyph::MemoryByteSource>(
        std::vector<uint8_t>(bytes.begin(), bytes.end())));
    glyph::IconImages images = file->images(0);
    const glyph::RenderedIcon icon = images.render(32);
    return icon.source ? glyph::sharedQImage(icon.image) : QImage();
}

QIcon MainIconIcon()
{
    return QIcon(QPixmap::fromImage(MainIconImage()));
}
