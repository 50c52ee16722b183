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

std::optional<NamedFile> groupIconFile(const glyph::IconFile& file, glyph::IconImages& images,
                                       const std::string& number, std::string& error)
{
    // The images' bytes, each distinct range read once (entries may name one image many
    // times); StoredImage refers to them.
    std::map<glyph::ByteRange, std::vector<uint8_t>> bytes;
    std::vector<std::pair<glyph::IconEntryFields, glyph::ByteRange>> found;
    for (const glyph::DirectoryEntry& entry : images.entries()) {
        const auto range = storedImage(entry);
        if (!range)
            continue;
        auto it = bytes.find(*range);
        if (it == bytes.end()) {
            auto read = file.bytes(*range);
            if (!read)
                continue;
            it = bytes.emplace(*range, std::move(*read)).first;
        }
        found.emplace_back(entry.fields, *range);
    }
    if (found.empty()) {
        error = "icon " + number + " has no image to write";
        return std::nullopt;
    }
    std::vector<glyph::StoredImage> stored;
    stored.reserve(found.size());
    for (const auto& [fields, range] : found)
        stored.push_back({fields, bytes.at(range)});
    const glyph::IconKind kind = file.iconKind();
    const auto encoded = glyph::encodeIconFile(glyph::iconFileType(kind), stored);
    if (!encoded) {
        error = "icon " + number + " is too large for an icon file (4 GiB)";
        return std::nullopt;
    }
    return NamedFile{number + (kind == glyph::IconKind::Icons ? ".ico" : ".cur"),
                     std::string(encoded->begin(), encoded->end())};
}

std::vector<NamedFile> imagePngFiles(glyph::IconImages& images, const std::string& number,
                                     std::vector<size_t>& failed)
{
    // How many images of the group share each size and depth.
    std::map<std::tuple<int, int, int>, int> shared;
    for (size_t i = 0; i < images.entries().size(); ++i)
        if (const auto& info = images.info(i))
            ++shared[{info->width, info->height, info->bpp}];

    std::vector<NamedFile> files;
    for (size_t i = 0; i < images.entries().size(); ++i) {
        const auto& info = images.info(i);
        const glyph::SharedPixels pixels = info ? images.pixels(i) : nullptr;
        const auto png = pixels ? encodePng(*pixels) : std::nullopt;
        if (!png) {
            failed.push_back(i + 1);
            continue;
        }
        std::string name = number + "-";
        if (shared[{info->width, info->height, info->bpp}] > 1)
            name += std::to_string(i + 1) + "-";
        name += std::to_string(info->width) + "x" + std::to_string(info->height) + "-"
                + std::to_string(info->bpp) + ".png";
        files.push_back({std::move(name), std::move(*png)});
    }
    return files;
}

} // namespace glyph
