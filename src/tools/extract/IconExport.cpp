/*
 * Encodes each image of an icon as a PNG and passes it to a callback. A first pass over the
 * headers counts equal sizes, so that the second can name each file without a clash.
 */
#include "tools/extract/IconExport.h"

#include "core/PngOutput.h"

#include <map>
#include <tuple>

namespace glyph {

bool writeImagePngs(glyph::IconImages& images, const std::string& number, WorkMeter* meter,
                    const std::function<bool(const NamedFile&)>& put,
                    std::vector<FailedImage>& failed)
{
    // How many images of the group share each size and depth.
    std::map<std::tuple<int, int, int>, int> shared;
    // Images without a readable header are not counted; they get no file either.
    for (size_t i = 0; i < images.entries().size(); ++i)
        if (const auto& info = images.info(i))
            ++shared[{info->width, info->height, info->bpp}];

    for (size_t i = 0; i < images.entries().size(); ++i) {
        const auto& info = images.info(i);
        std::optional<std::string> png;
        if (info) {
            // Lives only for this block, so the pixels are released before `put` runs.
            const glyph::SharedPixels pixels = images.pixels(i);
            if (pixels)
                png = encodePng(*pixels, meter);
        }
        if (!png) {
            // An image that decodes but could not be encoded was refused by the meter.
            const ImageFault fault = images.fault(i);
            failed.push_back({i + 1, fault ? fault : ImageFault{ImageProblem::OverBudget}});
            continue;
        }
        std::string name = number + "-";
        // Two 32x32 images at 8 bits, at positions 1 and 3 of icon 2, become 2-1-32x32-8.png and
        // 2-3-32x32-8.png.
        if (shared[{info->width, info->height, info->bpp}] > 1)
            name += std::to_string(i + 1) + "-";
        name += std::to_string(info->width) + "x" + std::to_string(info->height) + "-"
                + std::to_string(info->bpp) + ".png";
        if (!put({std::move(name), std::move(*png)}))
            return false;
    }
    return true;
}

} // namespace glyph
