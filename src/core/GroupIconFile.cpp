/*
 * Turns one icon group into a standalone icon or cursor file in two stages. The constructor
 * gathers the images that were found, builds the directory and checks what copying would cost;
 * write() then sends the directory and the image bytes in that same order. A failed check leaves
 * the directory and length empty, so writable() must be asked before write().
 */
#include "core/GroupIconFile.h"

#include "core/IconWriter.h"

namespace glyph {

std::optional<ByteRange> storedImage(const IconDirectoryEntry& entry)
{
    if (!entry.image)
        return std::nullopt;
    ByteRange range = *entry.image;
    // A stored count of 0, or one beyond the resource, is ignored: for a 512-byte resource a count
    // of 500 gives 500, while 600 keeps 512.
    if (entry.fields.bytes > 0 && entry.fields.bytes < range.length)
        range.length = entry.fields.bytes;
    return range;
}

GroupIconFile::GroupIconFile(const IconFile& file, const IconImages& images) : file_(file)
{
    std::vector<StoredImage> stored;
    uint64_t total = 0;
    for (const IconDirectoryEntry& entry : images.entries()) {
        if (const auto range = storedImage(entry)) {
            stored.push_back({entry.fields, range->length});
            ranges_.push_back(*range);
            total += range->length;
        }
    }
    if (stored.empty()) {
        problem_ = Problem::NoImage;
        return;
    }
    const auto directory = encodeIconDirectory(iconFileType(file.iconKind()), stored);
    if (!directory) {
        problem_ = Problem::TooLarge;
        return;
    }
    // Every entry's bytes are read again, even where entries share them: that is what writing
    // them costs, so that a group naming one large image many times is bounded like any other.
    if (!file.affordsCopying(total)) {
        overBudget_ = true;
        return;
    }
    directory_ = *directory;
    length_ = directory_.size() + total;
}

GroupIconFile::Copy GroupIconFile::write(const ByteWriter& write) const
{
    if (!write(
            std::string_view(reinterpret_cast<const char*>(directory_.data()), directory_.size())))
        return Copy::WriterRefused;
    for (const ByteRange& range : ranges_) {
        // copyBytes() returns false alike for a refused write, a failed read and a spent budget;
        // this flag singles out the first, and readFailed() separates the other two.
        bool written = true;
        const bool copied = file_.copyBytes(range, [&](std::span<const uint8_t> block) {
            return written = write(
                       std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        });
        if (!copied) {
            if (!written)
                return Copy::WriterRefused;
            return file_.readFailed() ? Copy::ReadFailed : Copy::OverBudget;
        }
    }
    return Copy::Done;
}

} // namespace glyph
