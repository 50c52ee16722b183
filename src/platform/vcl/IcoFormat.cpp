#include "platform/vcl/IcoFormat.h"

#include "platform/shell/formats/IconMask.h"
#include "platform/shell/formats/IconWriter.h"
#include "platform/system/Exceptions.h"

#include <algorithm>

const std::array<QRgb, 16>& DefaultPalette16()
{
    // QRgb is 0xAARRGGBB, as the shared palette is.
    static const std::array<QRgb, 16> palette = [] {
        std::array<QRgb, 16> p{};
        std::copy(glyph::defaultPalette16().begin(), glyph::defaultPalette16().end(), p.begin());
        return p;
    }();
    return palette;
}

int NearestPaletteIndex(QRgb colour)
{
    return glyph::nearestPaletteIndex(colour);
}

QByteArray EncodeIco16(const QImage& image)
{
    if (image.isNull() || image.width() > 256 || image.height() > 256)
        throw EInvalidGraphic();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    glyph::Indexed16Image indexed;
    indexed.width = argb.width();
    indexed.height = argb.height();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const bool masked = glyph::maskedOut(line[x]);
            indexed.masked.push_back(masked);
            indexed.indexes.push_back(uint8_t(masked ? 0 : glyph::nearestPaletteIndex(line[x])));
        }
    }
    const std::vector<uint8_t> bytes = glyph::encodeIco16(indexed, glyph::EntryDepth::Unstated);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}
