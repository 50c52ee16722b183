/*
 * Probes, checks, decodes and scales the images of one source on demand, charging the work to the
 * source's meter. Each byte range has a record, probed once, whose state moves from Untried to
 * Decodes or Fails. One full-size image is held at a time in current_, while small renderings stay
 * in a list, most recently used first, with an index into it. The queries can come in any order,
 * since each creates the record it needs.
 */
#include "core/ImageStore.h"

#include "core/DibDecoder.h"
#include "core/PngCodec.h"
#include "core/Scaler.h"

#include <algorithm>
#include <utility>

namespace glyph {
namespace {

uint64_t pixelBytes(const ArgbPixels& image)
{
    return uint64_t(image.pixels.size()) * sizeof(uint32_t);
}

uint64_t pixelCount(const ImageInfo& info)
{
    return uint64_t(info.width) * uint64_t(info.height);
}

// The fault of a read of the image's bytes that failed: the meter refused it (its count of
// refusals has grown since `refusedBefore`), or the bytes were not there.
ImageFault readFault(const ByteSource& source, uint64_t refusedBefore)
{
    return {source.refusals() != refusedBefore ? ImageProblem::OverBudget : ImageProblem::CutShort};
}

} // namespace

ImageStore::ImageStore(const ByteSource& source) : source_(source) {}

// The outcome of the first call stands: a failed probe, or one the meter refused, is marked Fails
// and is not tried again.
ImageStore::Record& ImageStore::record(ByteRange range)
{
    auto [it, inserted] = records_.try_emplace(range);
    if (inserted) {
        if (source_.charge(Work::ImageProbed, 1))
            it->second.info = probeImage(source_, range, &it->second.fault);
        else
            it->second.fault = {ImageProblem::OverBudget};
        if (!it->second.info)
            it->second.state = State::Fails;
    }
    return it->second;
}

const std::optional<ImageInfo>& ImageStore::probe(ByteRange range)
{
    return record(range).info;
}

// Finds out whether an image decodes. A PNG is decoded outright and its pixels stay in current_;
// for a DIB the layout is enough, so its pixels are left for later.
bool ImageStore::check(ByteRange range, Record& record)
{
    if (!record.info)
        return false;
    if (record.info->encoding == ImageEncoding::Png)
        return decode(range, record);
    const uint64_t refusedBefore = source_.refusals();
    if (!readDibLayout(source_, range)) {
        record.fault = readFault(source_, refusedBefore);
        return false;
    }
    if (!source_.charge(
            {{Work::ImageDecoded, 1}, {Work::PixelDecoded, pixelCount(*record.info)}})) {
        record.fault = {ImageProblem::OverBudget};
        return false;
    }
    // The pixel work is charged now and done later. For a 48 x 48 DIB, 2,304 pixels are paid here,
    // and the next decode uses up this flag instead of paying again.
    record.decodePaid = true;
    return true;
}

bool ImageStore::decode(ByteRange range, Record& record)
{
    if (!record.info)
        return false;
    // One large image at a time: the last one goes before the next is made.
    currentRange_.reset();
    // This drops only the store's own share; renderings or callers still holding the pixels keep
    // them alive.
    current_.reset();
    std::optional<ArgbPixels> image;
    if (record.info->encoding == ImageEncoding::Png) {
        PngError error = PngError::None;
        image = readPng(source_, range, &error); // charges its own decode
        if (!image)
            record.fault = ImageFault::fromPng(error);
    } else if (std::exchange(record.decodePaid, false)
               || source_.charge(
                   {{Work::ImageDecoded, 1}, {Work::PixelDecoded, pixelCount(*record.info)}})) {
        // Taken before the read, because readFault recognises a refusal by the count having grown.
        const uint64_t refusedBefore = source_.refusals();
        image = readDibPixels(source_, range);
        if (!image)
            record.fault = readFault(source_, refusedBefore);
    } else {
        record.fault = {ImageProblem::OverBudget};
    }
    if (!image)
        return false;
    record.fault = {};
    currentRange_ = range;
    current_ = std::make_shared<const ArgbPixels>(std::move(*image));
    return true;
}

bool ImageStore::decodes(ByteRange range)
{
    Record& r = record(range);
    if (r.state == State::Untried)
        r.state = check(range, r) ? State::Decodes : State::Fails;
    return r.state == State::Decodes;
}

// Returns null when the image does not decode or the meter refuses the scaling. A rendering found
// in the cache costs nothing.
SharedPixels ImageStore::render(ByteRange range, int size)
{
    const RenderKey key{range, size};
    if (const auto found = renderIndex_.find(key); found != renderIndex_.end()) {
        // Splicing moves the node without invalidating its iterator, so the index entry stays
        // right.
        renders_.splice(renders_.begin(), renders_, found->second);
        return found->second->second;
    }
    SharedPixels fitted = decoded(range);
    if (!fitted)
        return nullptr;
    // An image already of the wanted size is shared as it is, with no copy and no scaling charge.
    // Otherwise both sides are paid: 48 x 48 fitted to 32 costs 2,304 pixels scaled and 1,024
    // rendered.
    if (fitted->width != size || fitted->height != size) {
        if (!source_.charge({{Work::PixelScaled, fitted->pixels.size()},
                             {Work::PixelRendered, uint64_t(size) * uint64_t(size)}}))
            return nullptr;
        fitted = std::make_shared<const ArgbPixels>(fitToSquare(*fitted, size));
    }
    if (pixelBytes(*fitted) <= kLargestKeptRendering) {
        renders_.emplace_front(key, fitted);
        renderIndex_[key] = renders_.begin();
        renderBytes_ += pixelBytes(*fitted);
        // Evicts from the least recently used end. The size and key are read from the last node,
        // so it is popped last; callers holding its pixels are unaffected.
        while (renderBytes_ > kRenderCacheBytes) {
            renderBytes_ -= pixelBytes(*renders_.back().second);
            renderIndex_.erase(renders_.back().first);
            renders_.pop_back();
        }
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

// Needs a record whose probe succeeded, as it reads info unchecked. Untried, the state fault
// requires, guarantees that.
bool ImageStore::structureSound(ByteRange range, Record& record)
{
    if (record.info->encoding == ImageEncoding::Png) {
        const PngError error = checkPng(source_, range);
        record.fault = ImageFault::fromPng(error);
        return error == PngError::None;
    }
    const uint64_t refusedBefore = source_.refusals();
    if (readDibLayout(source_, range))
        return true;
    record.fault = readFault(source_, refusedBefore);
    return false;
}

ImageFault ImageStore::fault(ByteRange range)
{
    Record& r = record(range);
    // The structure is checked at most once, and only while the state is Untried. Passing leaves
    // it Untried, so a later decodes still does the full test and may record a fault.
    if (r.state == State::Untried && !std::exchange(r.checked, true) && !structureSound(range, r))
        r.state = State::Fails;
    return r.fault;
}

// Blank squares are kept one per size, outside the rendering cache's byte count, and are not
// charged.
SharedPixels ImageStore::blank(int size)
{
    auto [it, inserted] = blanks_.try_emplace(size);
    if (inserted)
        it->second = std::make_shared<const ArgbPixels>(fitToSquare(ArgbPixels(), size));
    return it->second;
}

} // namespace glyph
