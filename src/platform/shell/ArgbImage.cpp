#include "platform/shell/ArgbImage.h"

#include <memory>

namespace glyph {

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

} // namespace glyph
