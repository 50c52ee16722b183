#include "platform/shell/ArgbImage.h"

#include <cstring>
#include <memory>

namespace glyph {

QImage toQImage(const ArgbPixels& pixels, QImage::Format format)
{
    QImage image(pixels.width, pixels.height, format);
    if (image.isNull())
        return image;
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(image.scanLine(y), pixels.pixels.data() + size_t(y) * size_t(pixels.width),
                    size_t(pixels.width) * 4);
    return image;
}

QImage sharedQImage(SharedPixels pixels)
{
    if (!pixels || pixels->width < 1 || pixels->height < 1
        || pixels->pixels.size() != size_t(pixels->width) * size_t(pixels->height))
        return {};
    const ArgbPixels& image = *pixels;
    // One reference for the QImage, handed to its clean-up hook once the QImage exists.
    auto keeper = std::make_unique<SharedPixels>(std::move(pixels));
    QImage shared(
        reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
        qsizetype(image.width) * 4, QImage::Format_ARGB32,
        [](void* info) { std::unique_ptr<SharedPixels>(static_cast<SharedPixels*>(info)); },
        keeper.get());
    if (!shared.isNull())
        keeper.release();
    return shared;
}

ArgbPixels fromQImage(const QImage& image, QImage::Format format)
{
    const QImage converted = image.convertToFormat(format);
    ArgbPixels pixels;
    pixels.width = converted.width();
    pixels.height = converted.height();
    pixels.pixels.resize(size_t(pixels.width) * size_t(pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(pixels.pixels.data() + size_t(y) * size_t(pixels.width),
                    converted.constScanLine(y), size_t(pixels.width) * 4);
    return pixels;
}

} // namespace glyph
