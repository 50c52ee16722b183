#include "resources/MainIcon.h"

#include "core/IconFile.h"
#include "core/MemoryByteSource.h"
#include "platform/shell/ArgbImage.h"

#include <QPixmap>

#include <cstddef>

namespace glyph {

// Written by mkicon into the generated source.
extern const unsigned char mainIconIco[];
extern const std::size_t mainIconIcoSize;

QByteArray mainIconFileBytes()
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(mainIconIco),
                                   qsizetype(mainIconIcoSize));
}

QImage mainIconImage()
{
    // Read by the same readers as every icon file the program shows.
    const QByteArray bytes = mainIconFileBytes();
    const auto file = glyph::IconFile::fromSource(std::make_unique<glyph::MemoryByteSource>(
        std::vector<uint8_t>(bytes.begin(), bytes.end())));
    glyph::IconImages images = file->images(0);
    const glyph::RenderedIcon icon = images.render(32);
    return icon.source ? glyph::sharedQImage(icon.image) : QImage();
}

QIcon mainIconIcon()
{
    return QIcon(QPixmap::fromImage(mainIconImage()));
}

} // namespace glyph
