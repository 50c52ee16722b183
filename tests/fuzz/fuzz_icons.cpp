// Feeds any bytes to the icon-extraction layer: as one image (probe and DIB decoder), and as a
// file: the container readers, the probing of every image and the decoding of the images chosen
// for every icon at both sizes.

#include "platform/shell/IconFile.h"
#include "platform/shell/formats/DibDecoder.h"
#include "platform/shell/formats/ImageProbe.h"
#include "platform/shell/formats/MemoryByteSource.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {
// Qt's PNG reader reports each damaged image; thousands of those per second are only noise.
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as one image on its own: the plain C++ probe and DIB decoder.
    const std::span<const uint8_t> bytes(data, size);
    const auto info = glyph::probeImage(bytes, size);
    const auto pixels = glyph::decodeDib(bytes);
    // Whatever decodes as a DIB must have probed as a DIB of the same size.
    if (pixels && !glyph::hasPngSignature(bytes) &&
        (!info || pixels->pixels.size() != size_t(info->width) * size_t(info->height)))
        __builtin_trap();

    // The input as a file.
    auto file = glyph::IconFile::fromSource(
        std::make_unique<glyph::MemoryByteSource>(std::vector<uint8_t>(data, data + size)));
    for (size_t k = 0; k < file->iconCount(); ++k) {
        (void)file->groupName(k);
        auto images = file->images(k);
        for (int wanted : {32, 16}) {
            const glyph::RenderedIcon icon = images.render(wanted);
            if (icon.image.width() != wanted || icon.image.height() != wanted)
                __builtin_trap();
        }
    }
    return 0;
}
