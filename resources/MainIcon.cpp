#include "resources/MainIcon.h"

#include <QPixmap>
#include <QtEndian>
#include <cstddef>

// Written by mkicon into the generated source.
extern const unsigned char glyphMainIconIco[];
extern const std::size_t glyphMainIconIcoSize;

namespace {

// Little-endian reads that fail (return false) past the end instead of reading beyond it.
struct Reader {
    const QByteArray& bytes;
    bool u16(qsizetype at, quint32& v) const
    {
        if (at < 0 || at + 2 > bytes.size())
            return false;
        v = qFromLittleEndian<quint16>(bytes.constData() + at);
        return true;
    }
    bool u32(qsizetype at, quint32& v) const
    {
        if (at < 0 || at + 4 > bytes.size())
            return false;
        v = qFromLittleEndian<quint32>(bytes.constData() + at);
        return true;
    }
};

// Decodes the first image of an ICO file when it is a 32 x 32, 4-bit DIB with its 16-colour table
// (the only shape the program icon takes); a null image otherwise.
QImage decodeIcon4(const QByteArray& ico)
{
    constexpr int size = 32;
    const Reader r{ico};
    quint32 type = 0, count = 0, offset = 0, headerSize = 0, width = 0, height = 0, bits = 0,
            compression = 0;
    if (!r.u16(2, type) || type != 1 || !r.u16(4, count) || count < 1 || !r.u32(6 + 12, offset))
        return {};
    const qsizetype dib = qsizetype(offset);
    if (!r.u32(dib, headerSize) || headerSize != 40 || !r.u32(dib + 4, width) || width != size
        || !r.u32(dib + 8, height) || height != 2 * size || !r.u16(dib + 14, bits) || bits != 4
        || !r.u32(dib + 16, compression) || compression != 0)
        return {};
    const qsizetype table = dib + 40;
    const qsizetype colours = table + 16 * 4;
    const qsizetype mask = colours + size * size / 2;
    if (mask + size * 4 > ico.size())
        return {};

    const auto byte = [&](qsizetype at) { return quint8(ico[at]); };
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        const int row = size - 1 - y; // bottom-up
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const bool transparent = byte(mask + row * 4 + x / 8) & (0x80 >> (x % 8));
            const quint8 pair = byte(colours + row * (size / 2) + x / 2);
            const int index = x % 2 ? pair & 0x0F : pair >> 4;
            const qsizetype entry = table + index * 4; // B, G, R, reserved
            line[x] = transparent ? qRgba(0, 0, 0, 0)
                                  : qRgb(byte(entry + 2), byte(entry + 1), byte(entry));
        }
    }
    return image;
}

} // namespace

QByteArray MainIconFileBytes()
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(glyphMainIconIco),
                                   qsizetype(glyphMainIconIcoSize));
}

QImage MainIconImage()
{
    return decodeIcon4(MainIconFileBytes());
}

QIcon MainIconIcon()
{
    return QIcon(QPixmap::fromImage(MainIconImage()));
}
