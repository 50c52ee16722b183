/*
 * Opens a file, lists its icons through IconResources and renders one icon at a requested size.
 * IconFile::images() hands an icon's byte ranges to IconImages, which probes them at once but
 * decodes an image only when chosen() reaches it in the ranking. Decoding results, failures
 * included, stay in decoded_ for later sizes. IconImages keeps a reference to the file's byte
 * source, so the IconFile must outlive it.
 */
#include "platform/shell/IconFile.h"

#include "platform/shell/IconRendering.h"
#include "platform/shell/PngDecoder.h"
#include "platform/shell/formats/DibDecoder.h"
#include "platform/shell/formats/FileByteSource.h"
#include "platform/shell/formats/ImageChoice.h"

namespace glyph {

IconImages::IconImages(const ByteSource& source, std::vector<std::optional<ByteRange>> images)
    : source_(source), ranges_(std::move(images))
{
    // infos_ runs parallel to ranges_: an entry without a range still gets a nullopt, so one index
    // fits both.
    infos_.reserve(ranges_.size());
    for (const auto& range : ranges_)
        infos_.push_back(range ? probeImage(source_, *range) : std::nullopt);
}

// The index must belong to a probed image, since its info and range are dereferenced here. The
// returned pointer stays valid while further images are decoded, because map nodes do not move.
IconImages::Decoded* IconImages::decoded(size_t index)
{
    auto it = decoded_.find(index);
    if (it == decoded_.end()) {
        QImage image;
        if (infos_[index]->encoding == ImageEncoding::Png) {
            if (auto png = decodePng(source_, *ranges_[index]))
                image = std::move(*png);
        } else if (const auto dib = readDib(source_, *ranges_[index])) {
            // Decoded straight into the image: ARGB32 rows are exactly width pixels long.
            image = QImage(dib->layout.width, dib->layout.height, QImage::Format_ARGB32);
            if (!image.isNull())
                decodeDibPixels(*dib, std::span(reinterpret_cast<uint32_t*>(image.bits()),
                                                size_t(image.sizeInBytes()) / 4));
        }
        // A null image is stored too, so an image that failed is not tried again.
        it = decoded_.emplace(index, Decoded{std::move(image), {}}).first;
    }
    return it->second.argb.isNull() ? nullptr : &it->second;
}

std::optional<ChosenImage> IconImages::chosen(int size)
{
    for (size_t index : rankImages(infos_, size)) {
        if (decoded(index)) {
            const ImageInfo& info = *infos_[index];
            // Index 0 is reported as position 1; render() subtracts the 1 again.
            return ChosenImage{int(index) + 1, info.width, info.height, info.bpp};
        }
    }
    return std::nullopt;
}

RenderedIcon IconImages::render(int size)
{
    const auto choice = chosen(size);
    if (!choice)
        return {blankIcon(size), std::nullopt};
    // chosen() has already decoded this image, so this is a lookup that cannot give null.
    Decoded& image = *decoded(size_t(choice->position - 1));
    if (image.argb.width() == size && image.argb.height() == size)
        return {image.argb, choice};
    // Both sizes usually scale the same image: convert it for smooth scaling once.
    if (image.premultiplied.isNull())
        image.premultiplied = image.argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {fitToSquare(image.premultiplied, size), choice};
}

std::unique_ptr<IconFile> IconFile::open(const char* path, std::string* whyNot)
{
    auto source = FileByteSource::open(path, whyNot);
    if (!source)
        return nullptr;
    return fromSource(std::move(source));
}

std::unique_ptr<IconFile> IconFile::fromSource(std::unique_ptr<ByteSource> source)
{
    return std::unique_ptr<IconFile>(new IconFile(std::move(source)));
}

// resources_ reads through *source_, so source_ must stay declared before it.
IconFile::IconFile(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), resources_(*source_)
{
}

IconImages IconFile::images(size_t icon) const
{
    return IconImages(*source_, resources_.groupImages(icon));
}

} // namespace glyph
