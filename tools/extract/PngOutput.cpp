#include "tools/extract/PngOutput.h"

#include <QBuffer>
#include <QByteArray>

std::optional<std::string> encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes.toStdString();
}
