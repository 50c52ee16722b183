#include "tools/extract/IconExport.h"

#include "tools/extract/PngOutput.h"

#include "platform/shell/formats/IconWriter.h"

#include <map>
#include <tuple>

namespace glyph {

std::optional<glyph::ByteRange> storedImage(const glyph::DirectoryEntry& entry)
{
    if (!entry.image)
        return std::nullopt;
    glyph::ByteRange range = *entry.image;
    if (entry.fields.bytes > 0 && entry.fields.bytes < range.length)
        range.length = entry.fields.bytes;
    return range;
}

GroupIconFile::GroupIconFile(const glyph::IconFile& file, glyph::IconImages& images,
                             const std::string& number)
    : file_(file), name_(number + (file.iconKind() == glyph::IconKind::Icons ? ".ico" : ".cur"))
{
    std::vector<glyph::StoredImage> stored;
    uint64_t total = 0;
    for (const glyph::DirectoryEntry& entry : images.entries()) {
        if (const auto range = storedImage(entry)) {
            stored.push_back({entry.fields, range->length});
            ranges_.push_back(*range);
            total += range->length;
        }
    }
    if (stored.empty()) {
        problem_ = "icon " + number + " has no image to write";
        return;
    }
    const auto directory = glyph::encodeIconDirectory(glyph::iconFileType(file.iconKind()), stored);
    if (!directory) {
        problem_ = "icon " + number + " is too large for an icon file (4 GiB)";
        return;
    }
    // Every entry's bytes are read again, even where entries share them: that is what writing
    // them costs, so that a group naming one large image many times is bounded like any other.
    if (!file.affordsCopying(total)) {
        overBudget_ = true;
        return;
    }
    directory_ = *directory;
}

bool GroupIconFile::write(const ByteWriter& write, std::string& error) const
{
    if (!write(
            std::string_view(reinterpret_cast<const char*>(directory_.data()), directory_.size())))
        return false;
    for (const glyph::ByteRange& range : ranges_) {
        bool written = true;
        const bool copied = file_.copyBytes(range, [&](std::span<const uint8_t> part) {
            return written = write(
                       std::string_view(reinterpret_cast<const char*>(part.data()), part.size()));
        });
        if (!copied) {
            if (written)
                error = file_.readFailed() ? "cannot read the images of " + name_
                                                 + ": the file changed while it was read"
                                           : "the images of " + name_
                                                 + " cost more than the work budget of the file "
                                                   "has left; not written";
            return false;
        }
    }
    return true;
}

bool writeImagePngs(glyph::IconImages& images, const std::string& number, WorkMeter* meter,
                    const std::function<bool(const NamedFile&)>& put, std::vector<size_t>& failed)
{
    // How many images of the group share each size and depth.
    std::map<std::tuple<int, int, int>, int> shared;
    for (size_t i = 0; i < images.entries().size(); ++i)
        if (const auto& info = images.info(i))
            ++shared[{info->width, info->height, info->bpp}];

    for (size_t i = 0; i < images.entries().size(); ++i) {
        const auto& info = images.info(i);
        std::optional<std::string> png;
        if (info) {
            const glyph::SharedPixels pixels = images.pixels(i);
            if (pixels)
                png = encodePng(*pixels, meter);
        }
        if (!png) {
            failed.push_back(i + 1);
            continue;
        }
        std::string name = number + "-";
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
