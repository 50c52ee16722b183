/*
 * Reduces an image to palette indexes and a transparency mask, row by row from the top, and hands
 * both to the core ICO writer.
 */
#include "platform/vcl/IcoFormat.h"

#include "core/IconMask.h"
#include "core/IconWriter.h"
#include "platform/system/Exceptions.h"

#include <algorithm>

namespace glyph {

QByteArray encodeIco16(const QImage& image)
{
    if (image.isNull() || image.width() > 256 || image.height() > 256)
        throw EInvalidGraphic();
    // Format_ARGB32 stores unpremultiplied QRgb values, which is what lets each scan line be read
    // as a QRgb array below.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Indexed16Image indexed;
    indexed.width = argb.width();
    indexed.height = argb.height();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const bool masked = maskedOut(line[x]);
            // Both lists grow by one entry for each pixel, masked or not, so that they stay in
            // step.
            indexed.masked.push_back(masked);
            indexed.indexes.push_back(uint8_t(masked ? 0 : nearestPaletteIndex(line[x])));
        }
    }
    const std::vector<uint8_t> bytes = encodeIco16(indexed, EntryDepth::Unstated);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace glyph
