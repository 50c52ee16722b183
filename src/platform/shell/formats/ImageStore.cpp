/*
 * Takes each byte range from probe to decode to fitted rendering and remembers the outcome.
 * decodes() settles through check() whether a range can be shown, and decoded() and render() build
 * on its answer. Only the last decoded image is held at its own size, in current_; renderings live
 * in a list ordered by use, with a map into it. Decodes are paid for through charge(), which draws
 * on one budget for the whole file.
 */
#include "platform/shell/formats/ImageStore.h"

#include "platform/shell/formats/DibDecoder.h"
#include "platform/shell/formats/PngCodec.h"
#include "platform/shell/formats/Scaler.h"

#include <algorithm>
#include <utility>

namespace glyph {
namespace {

uint64_t pixelBytes(const ArgbPixels& image)
{
    return uint64_t(image.pixels.size()) * sizeof(uint32_t);
}

} // namespace

uint64_t decodeCost(const ImageInfo& info, ByteRange range)
{
    // The byte count is rounded up to whole pixels: a 32 x 32 image of 4264 bytes costs 1066, not
    // 1024.
    return std::max(uint64_t(info.width) * uint64_t(info.height), (range.length + 3) / 4);
}

uint64_t decodedPixelBudget(uint64_t fileSize)
{
    // Dividing the limit instead of multiplying the size keeps a huge size from overflowing. A 1
    // MiB file gets 67,108,864 pixels; below 512 KiB the minimum applies, from 2 MiB the maximum.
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
    // Map entries do not move when others are added, so the returned reference stays valid. A
    // failed probe settles the state at once, and decodes() then has nothing to try.
    auto [it, inserted] = records_.try_emplace(range);
    if (inserted) {
        ++work_.imagesProbed;
        it->second.info = probeImage(source_, range);
        if (!it->second.info)
            it->second.state = State::Fails;
    }
    return it->second;
}

const std::optional<ImageInfo>& ImageStore::probe(ByteRange range)
{
    return record(range).info;
}

bool ImageStore::charge(const Record& record, ByteRange range)
{
    const uint64_t pixels = decodeCost(*record.info, range);
    // A refusal leaves the budget as it is, so a smaller image may still fit: with 1000 left, 1024
    // is refused and a later 256 leaves 744.
    if (pixels > pixelsLeft_) {
        ++work_.imagesOverBudget;
        return false;
    }
    pixelsLeft_ -= pixels;
    work_.pixelsDecoded += pixels;
    return true;
}

bool ImageStore::check(ByteRange range, Record& record)
{
    if (!record.info)
        return false;
    if (record.info->encoding == ImageEncoding::Png)
        return decode(range, record);
    // The layout is read first, so that a DIB that fails there costs nothing.
    if (!readDibLayout(source_, range) || !charge(record, range))
        return false;
    record.decodePaid = true;
    return true;
}

bool ImageStore::decode(ByteRange range, Record& record)
{
    // The exchange clears the mark, so one payment covers one decode; a repeat is charged anew.
    if (!record.info || !(std::exchange(record.decodePaid, false) || charge(record, range)))
        return false;
    ++work_.imagesDecoded;

    auto image = record.info->encoding == ImageEncoding::Png ? readPng(source_, range)
                                                             : readDibPixels(source_, range);
    if (!image)
        return false;
    // Range and image change together and only on success, so a failed decode leaves the previous
    // pair usable.
    currentRange_ = range;
    current_ = std::make_shared<const ArgbPixels>(std::move(*image));
    return true;
}

bool ImageStore::decodes(ByteRange range)
{
    Record& r = record(range);
    // The answer is final, a refusal by the budget included: a range that failed is not tried
    // again.
    if (r.state == State::Untried)
        r.state = check(range, r) ? State::Decodes : State::Fails;
    return r.state == State::Decodes;
}

SharedPixels ImageStore::render(ByteRange range, int size)
{
    const RenderKey key{range, size};
    if (const auto found = renderIndex_.find(key); found != renderIndex_.end()) {
        // splice() moves the entry to the front without invalidating iterators, so renderIndex_
        // needs no update.
        renders_.splice(renders_.begin(), renders_, found->second);
        return found->second->second;
    }
    const SharedPixels image = decoded(range);
    if (!image)
        return blank(size);
    SharedPixels fitted = image->width == size && image->height == size
                              ? image
                              : std::make_shared<const ArgbPixels>(fitToSquare(*image, size));
    renders_.emplace_front(key, fitted);
    renderIndex_[key] = renders_.begin();
    renderBytes_ += pixelBytes(*fitted);
    // The newest rendering stays even if it alone exceeds the limit. The index entry goes before
    // the list entry, which holds the key.
    while (renderBytes_ > kRenderCacheBytes && renders_.size() > 1) {
        renderBytes_ -= pixelBytes(*renders_.back().second);
        renderIndex_.erase(renders_.back().first);
        renders_.pop_back();
    }
    return fitted;
}

SharedPixels ImageStore::decoded(ByteRange range)
{
    // Not decoded yet (a DIB), or replaced by a later image since: decode it (charged again in
    // the second case).
    if (!decodes(range) || (currentRange_ != range && !decode(range, record(range))))
        return nullptr;
    return current_;
}

SharedPixels ImageStore::blank(int size)
{
    auto [it, inserted] = blanks_.try_emplace(size);
    if (inserted)
        it->second = std::make_shared<const ArgbPixels>(fitToSquare(ArgbPixels(), size));
    return it->second;
}

ExtractionWork ImageStore::work() const
{
    ExtractionWork work = work_;
    work.bytesRead = source_.bytesFetched();
    return work;
}

} // namespace glyph
