/*
 * Writes an image as an icon file with a single 16-colour picture. The fixed palette goes into the
 * file in the same order that the nearest-colour search indexes, so the stored 4-bit values match
 * it. Each pixel ends either as a set bit in the mask or as a palette index in the colour bitmap,
 * and both bitmaps are filled completely before they are written after the headers.
 */
#include "platform/vcl/IcoFormat.h"

#include "platform/shell/formats/IconMask.h"
#include "platform/vcl/Exceptions.h"

#include <QDataStream>
#include <QIODevice>
#include <climits>

const std::array<QRgb, 16>& DefaultPalette16()
{
    static const std::array<QRgb, 16> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return palette;
}

// Compares squared RGB distances and ignores alpha. qRgb(64, 0, 0) is 4096 away from both entry 0
// and entry 1, so it yields 0.
int NearestPaletteIndex(QRgb colour)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        const QRgb entry = DefaultPalette16()[size_t(i)];
        const int dr = qRed(colour) - qRed(entry);
        const int dg = qGreen(colour) - qGreen(entry);
        const int db = qBlue(colour) - qBlue(entry);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) { // strictly nearer: ties keep the lower index
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QByteArray EncodeIco16(const QImage& image)
{
    // The directory entry has one byte per side, which can express at most 256.
    if (image.isNull() || image.width() > 256 || image.height() > 256)
        throw EInvalidGraphic();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    // Both strides round up to 4 bytes: a width of 17 needs 68 colour bits, so 12 bytes, and 17
    // mask bits, so 4 bytes.
    const quint32 colourStride = quint32(width * 4 + 31) / 32 * 4;
    const quint32 maskStride = quint32(width + 31) / 32 * 4;
    const quint32 colourBytes = colourStride * quint32(height);
    const quint32 maskBytes = maskStride * quint32(height);
    const quint32 imageOffset = 6 + 16;
    const quint32 resourceBytes = 40 + 16 * 4 + colourBytes + maskBytes;

    QByteArray bytes;
    bytes.reserve(qsizetype(imageOffset + resourceBytes));
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);

    // ICONDIR and its one ICONDIRENTRY (a size of 256 is written as 0).
    out << quint16(0) << quint16(1) << quint16(1);
    out << quint8(width & 0xFF) << quint8(height & 0xFF) << quint8(16) << quint8(0) << quint16(0)
        << quint16(0) << resourceBytes << imageOffset;
    // BITMAPINFOHEADER: the height counts the colour image and the mask.
    out << quint32(40) << qint32(width) << qint32(2 * height) << quint16(1) << quint16(4)
        << quint32(0) << colourBytes << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (QRgb entry : DefaultPalette16())
        out << quint8(qBlue(entry)) << quint8(qGreen(entry)) << quint8(qRed(entry)) << quint8(0);

    // Both bitmaps run bottom-up; the left pixel of a colour byte is its high nibble.
    QByteArray colour(qsizetype(colourBytes), '\0');
    QByteArray mask(qsizetype(maskBytes), '\0');
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // Row 0 of the image lands in the last stored row.
        char* colourRow = colour.data() + qsizetype(colourStride) * (height - 1 - y);
        char* maskRow = mask.data() + qsizetype(maskStride) * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (glyph::maskedOut(line[x])) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                maskRow[x / 8] = char(uchar(maskRow[x / 8]) | (0x80 >> (x % 8)));
                continue; // index 0, black
            }
            const int index = NearestPaletteIndex(line[x]);
            // The buffer starts at zero and each nibble is set at most once, so OR is enough:
            // index 9 at x = 0 and 12 at x = 1 give 0x9C.
            colourRow[x / 2] = char(uchar(colourRow[x / 2]) | (x % 2 ? index : index << 4));
        }
    }
    out.writeRawData(colour.constData(), int(colour.size()));
    out.writeRawData(mask.constData(), int(mask.size()));
    return bytes;
}
