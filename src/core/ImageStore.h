#pragma once
// The images of one file as extraction meets them, keyed by their byte ranges: each range is
// probed once and decoded once while it is the image at hand (however many entries or groups name
// it in a row), and small fitted renderings are kept for the groups that share them. Every probe,
// decode and scaling is charged to the source's work meter when it is done; what the meter
// refuses is left out (a probe fails, a decode or a rendering gives nothing), so that a file's
// images cost no more than its budget however its directories repeat or vary them.

#include "core/ArgbPixels.h"
#include "core/ByteSource.h"
#include "core/ImageProbe.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace glyph {

// The bytes of fitted renderings kept for re-use (about 3,000 icons at both sizes); only
// renderings of at most kLargestKeptRendering bytes are kept. Past the total the least recently
// used are dropped; a dropped rendering that is asked for again is made (and charged) again.
constexpr uint64_t kRenderCacheBytes = 16 * 1024 * 1024;
constexpr uint64_t kLargestKeptRendering = 1024 * 1024;

class ImageStore {
public:
    // `source` must outlive the store.
    explicit ImageStore(const ByteSource& source);

    // The image's own header, read once per range (nullopt also when the meter refused it).
    const std::optional<ImageInfo>& probe(ByteRange range);
    // Whether the image decodes; decodes a PNG on first asking, and pays for a DIB's decode
    // from its header (its pixels cannot fail once its bytes are there). False when the meter
    // cannot pay for the decode.
    bool decodes(ByteRange range);
    // The image fitted into a size x size square (see fitToSquare); null when it does not decode
    // or the meter cannot pay for the decode or the scaling.
    SharedPixels render(ByteRange range, int size);
    // The image at its own size; null when it does not decode or the meter refuses the decode.
    SharedPixels decoded(ByteRange range);
    // Why the image cannot be shown, as far as is known without decoding it: its probe, a check
    // of its structure made once while it has not been decoded (a bitmap's header against the
    // file; a PNG's chunks and CRCs, see checkPng), or what a decode found.
    ImageFault fault(ByteRange range);
    // A fully transparent size x size image (what an icon that does not decode shows), shared by
    // every blank slot of that size.
    SharedPixels blank(int size);
    // Charges other work done on the store's images (ranking them) to the source's meter.
    bool charge(Work kind, uint64_t amount) { return source_.charge(kind, amount); }

private:
    enum class State { Untried, Decodes, Fails };
    struct Record {
        std::optional<ImageInfo> info;
        State state = State::Untried;
        ImageFault fault;     // why it failed: its probe, its check or its last decode
        bool checked = false; // its structure checked by fault()
        // A DIB found decodable from its header, its decode paid for but not run yet: the listing
        // needs only to know that it decodes.
        bool decodePaid = false;
    };
    Record& record(ByteRange range);
    // Whether the image decodes: a DIB from its header alone (its decode paid for), a PNG by
    // decoding it into current_.
    bool check(ByteRange range, Record& record);
    // Decodes the image into current_ (charged unless already paid for); false when it does not
    // decode.
    bool decode(ByteRange range, Record& record);
    // Whether the image's structure is sound (see fault()), its fault set when it is not.
    bool structureSound(ByteRange range, Record& record);

    const ByteSource& source_;
    std::map<ByteRange, Record> records_;

    // The last image decoded: the one large buffer the store holds.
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
