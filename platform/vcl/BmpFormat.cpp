/*
 * Serialises an image as an uncompressed 24-bit BMP in memory: both headers, then the rows from
 * bottom to top. The sizes are worked out first because the headers state them before any pixel is
 * written. A null image yields the 54 header bytes alone.
 */
#include "platform/vcl/BmpFormat.h"

#include <QDataStream>
#include <QIODevice>

QByteArray EncodeBmp24(const QImage& image)
{
    const QImage rgb = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
    const quint32 width = quint32(rgb.width());
    const quint32 height = quint32(rgb.height());
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const quint32 stride = (width * 24 + 31) / 32 * 4;
    const quint32 headers = 14 + 40;
    const quint32 pixelBytes = stride * height;

    QByteArray bytes;
    bytes.reserve(qsizetype(headers + pixelBytes));
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);

    // BITMAPFILEHEADER
    out << quint8('B') << quint8('M') << quint32(headers + pixelBytes) << quint16(0) << quint16(0)
        << headers;
    // BITMAPINFOHEADER: a positive height means the rows run bottom-up.
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24)
        << quint32(0) /* BI_RGB */ << pixelBytes << qint32(0) << qint32(0) << quint32(0)
        << quint32(0);

    // Reused for each row; the padding bytes are never written and stay zero.
    QByteArray row(qsizetype(stride), '\0');
    for (int y = int(height) - 1; y >= 0; --y) {
        const uchar* src = rgb.constScanLine(y);
        for (quint32 x = 0; x < width; ++x) {
            row[3 * x] = char(src[3 * x + 2]);
            row[3 * x + 1] = char(src[3 * x + 1]);
            row[3 * x + 2] = char(src[3 * x]);
        }
        out.writeRawData(row.constData(), int(stride));
    }
    return bytes;
}
