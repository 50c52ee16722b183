/*
 * Probes, decodes and renders images named by their byte range, charging each decode against a
 * pixel budget derived from the file's size. render() looks in its cache of finished renders
 * first, then asks decodes(), which probes through record() and settles a range's state once. Only
 * the most recently decoded image is kept in full, so returning to an earlier one can cost a
 * second decode.
 */
#include "platform/shell/ImageStore.h"

#include "platform/shell/IconRendering.h"
#include "platform/shell/PngDecoder.h"
#include "platform/shell/formats/DibDecoder.h"

#include <algorithm>

namespace glyph {

uint64_t decodeCost(const ImageInfo& info, ByteRange range)
{
    // The cost is the larger of the pixel count and the stored bytes in 4-byte units, rounded up:
    // a 16 x 16 image stored in 4,001 bytes costs max(256, 1001) = 1001.
    return std::max(uint64_t(info.width) * uint64_t(info.height), (range.length + 3) / 4);
}

uint64_t decodedPixelBudget(uint64_t fileSize)
{
    // Comparing by division first keeps the multiplication from overflowing for a huge file size.
    const uint64_t scaled = fileSize > kMaxDecodedPixels / kDecodedPixelsPerFileByte
                                ? kMaxDecodedPixels
                                : fileSize * kDecodedPixelsPerFileByte;
    return std::clamp(scaled, kMinDecodedPixels, kMaxDecodedPixels);
}

ImageStore::ImageStore(const ByteSource& source)
    : source_(source), pixelsLeft_(decodedPixelBudget(source.size()))
{
}

ImageStore::Record& ImageStore::record(ByteRange range)
{
    auto [it, inserted] = records_.try_emplace(range);
    // The probe runs only for a new range, so icons that share an image share its record.
    if (inserted) {
        ++work_.imagesProbed;
        it->second.info = probeImage(source_, range);
        // Without a header there is nothing to decode, so decodes() answers false without trying.
        if (!it->second.info)
            it->second.state = State::Fails;
    }
    return it->second;
}

const std::optional<ImageInfo>& ImageStore::probe(ByteRange range)
{
    return record(range).info;
}

bool ImageStore::decode(ByteRange range, Record& record)
{
    if (!record.info)
        return false;
    const uint64_t pixels = decodeCost(*record.info, range);
    // Nothing is charged here, so a smaller image may still fit the budget later. When decodes()
    // made the call, it records the range as Fails and does not try it again.
    if (pixels > pixelsLeft_) {
        ++work_.imagesOverBudget;
        return false;
    }
    // The charge comes before the work, so data that turns out not to decode uses up budget too.
    pixelsLeft_ -= pixels;
    ++work_.imagesDecoded;
    work_.pixelsDecoded += pixels;

    QImage image;
    if (record.info->encoding == ImageEncoding::Png) {
        if (auto png = decodePng(source_, range))
            image = std::move(*png);
    } else if (const auto dib = readDib(source_, range)) {
        // Decoded straight into the image: ARGB32 rows are exactly width pixels long.
        image = QImage(dib->layout.width, dib->layout.height, QImage::Format_ARGB32);
        if (!image.isNull())
            decodeDibPixels(*dib, std::span(reinterpret_cast<uint32_t*>(image.bits()),
                                            size_t(image.sizeInBytes()) / 4));
    }
    if (image.isNull())
        return false;
    // Reached only on success; a failed decode leaves the previous image current. The
    // premultiplied copy belongs to that previous image and must be dropped with it.
    currentRange_ = range;
    current_ = std::move(image);
    currentPremultiplied_ = QImage();
    return true;
}

bool ImageStore::decodes(ByteRange range)
{
    Record& r = record(range);
    if (r.state == State::Untried)
        r.state = decode(range, r) ? State::Decodes : State::Fails;
    return r.state == State::Decodes;
}

QImage ImageStore::render(ByteRange range, int size)
{
    const RenderKey key{range, size};
    if (const auto found = renderIndex_.find(key); found != renderIndex_.end()) {
        // Moves the entry to the front as the most recently used. Splicing keeps list iterators
        // valid, so the index needs no update.
        renders_.splice(renders_.begin(), renders_, found->second);
        return found->second->second;
    }
    if (!decodes(range))
        return blank(size);
    // The decoded image was replaced by a later one since: decode it again (charged again).
    if (currentRange_ != range && !decode(range, record(range)))
        return blank(size);

    QImage fitted;
    if (current_.width() == size && current_.height() == size) {
        fitted = current_;
    } else {
        // Both sizes usually scale the same image: convert it for smooth scaling once.
        if (currentPremultiplied_.isNull())
            currentPremultiplied_ = current_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        fitted = fitToSquare(currentPremultiplied_, size);
    }
    renders_.emplace_front(key, fitted);
    renderIndex_[key] = renders_.begin();
    renderBytes_ += uint64_t(fitted.sizeInBytes());
    // Drops the least recently used renders from the back. The one just added stays even if it
    // exceeds the limit alone.
    while (renderBytes_ > kRenderCacheBytes && renders_.size() > 1) {
        renderBytes_ -= uint64_t(renders_.back().second.sizeInBytes());
        renderIndex_.erase(renders_.back().first);
        renders_.pop_back();
    }
    return fitted;
}

QImage ImageStore::blank(int size)
{
    auto [it, inserted] = blanks_.try_emplace(size);
    if (inserted)
        it->second = blankIcon(size);
    return it->second;
}

ExtractionWork ImageStore::work() const
{
    ExtractionWork work = work_;
    // The source counts its own reads, so that figure is fetched at the time of the call.
    work.bytesRead = source_.bytesFetched();
    return work;
}

} // namespace glyph
