#pragma once
// The images of one file as extraction meets them, keyed by their byte ranges, so that the work
// is bounded by the file's real size and its icons, never by what its directories claim: each
// range is probed once and decoded at most once (however many entries or groups name it), its
// fitted renderings are kept for the groups that share it, and decoding stops at a budget of
// pixels per file, after which images are blank.

#include "platform/shell/formats/ArgbPixels.h"
#include "platform/shell/formats/ByteSource.h"
#include "platform/shell/formats/ImageProbe.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace glyph {

// What an extraction has cost so far, for tests and benchmarks of the bounds.
struct ExtractionWork {
    uint64_t imagesProbed = 0;     // distinct byte ranges whose header was read
    uint64_t imagesDecoded = 0;    // decodes run (each charged to the pixel budget)
    uint64_t pixelsDecoded = 0;    // pixels charged to the budget (see decodeCost), also for
                                   // DIBs found decodable whose pixels were not needed yet
    uint64_t imagesOverBudget = 0; // images left blank because the pixel budget was spent
    uint64_t bytesRead = 0;        // bytes fetched from the file
    uint64_t nameBytes = 0;        // bytes of group names handed out

    ExtractionWork& operator+=(const ExtractionWork& o)
    {
        imagesProbed += o.imagesProbed;
        imagesDecoded += o.imagesDecoded;
        pixelsDecoded += o.pixelsDecoded;
        imagesOverBudget += o.imagesOverBudget;
        bytesRead += o.bytesRead;
        nameBytes += o.nameBytes;
        return *this;
    }
};

// The decoded pixels one file may cost: room for two images of the largest side at least, more
// for a larger file (a real icon's PNG brings at least a byte per 64 pixels; DIBs more), at most
// kMaxDecodedPixels. A crafted file's zeros compress a thousandfold, so without a budget a file of
// a few kilobytes per 4096 x 4096 image could demand minutes of decoding and gigabytes.
constexpr uint64_t kMinDecodedPixels = 2ull * 4096 * 4096;
constexpr uint64_t kDecodedPixelsPerFileByte = 64;
constexpr uint64_t kMaxDecodedPixels = 128ull * 1024 * 1024;
uint64_t decodedPixelBudget(uint64_t fileSize);

// What decoding an image costs of the budget: its pixels, as its header gives them, or a quarter
// of its bytes where that is more (reading and inflating them is work too: a 1 x 1 PNG header
// may front 64 MiB of data).
uint64_t decodeCost(const ImageInfo& info, ByteRange range);

// The bytes of fitted renderings kept for re-use (about 3,000 icons at both sizes). Past it the
// least recently used are dropped; a dropped rendering that is asked for again is decoded again,
// charged to the budget like the first time.
constexpr uint64_t kRenderCacheBytes = 16 * 1024 * 1024;

class ImageStore {
public:
    // `source` must outlive the store.
    explicit ImageStore(const ByteSource& source);

    // The image's own header, read once per range.
    const std::optional<ImageInfo>& probe(ByteRange range);
    // Whether the image decodes within the budget; decodes it on first asking.
    bool decodes(ByteRange range);
    // The image fitted into a size x size square (see fitToSquare); blank when it does not decode.
    SharedPixels render(ByteRange range, int size);
    // The image at its own size; null when it does not decode.
    SharedPixels decoded(ByteRange range);
    // A fully transparent size x size image (what an icon that does not decode shows), shared by
    // every blank slot of that size.
    SharedPixels blank(int size);

    ExtractionWork work() const;

private:
    enum class State { Untried, Decodes, Fails };
    struct Record {
        std::optional<ImageInfo> info;
        State state = State::Untried;
        // A DIB found decodable from its header, its decode paid for but not run yet: the listing
        // needs only to know that it decodes.
        bool decodePaid = false;
    };
    Record& record(ByteRange range);
    // Whether the image decodes, charging its decode to the budget: a DIB from its header alone
    // (its pixels cannot fail), a PNG by decoding it into current_.
    bool check(ByteRange range, Record& record);
    // Decodes the image into current_, charged to the budget unless already paid for; false when
    // it does not decode.
    bool decode(ByteRange range, Record& record);
    bool charge(const Record& record, ByteRange range);

    const ByteSource& source_;
    std::map<ByteRange, Record> records_;
    uint64_t pixelsLeft_;
    ExtractionWork work_;

    // The last image decoded.
    std::optional<ByteRange> currentRange_;
    SharedPixels current_;

    // Fitted renderings, most recently used first.
    using RenderKey = std::pair<ByteRange, int>;
    std::list<std::pair<RenderKey, SharedPixels>> renders_;
    std::map<RenderKey, std::list<std::pair<RenderKey, SharedPixels>>::iterator> renderIndex_;
    uint64_t renderBytes_ = 0;
    std::map<int, SharedPixels> blanks_;
};

} // namespace glyph
