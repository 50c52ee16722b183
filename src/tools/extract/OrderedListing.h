#pragma once
// The listings of files read in parallel (-r), written to standard output in the files' order.
// The file at the head of the order writes straight through; a file further on keeps its lines
// until its turn comes, up to kHeld bytes, past which its reader waits for that turn and then
// writes straight through. So at most kHeld bytes per reader are held, however long a listing is.

#include "tools/extract/StandardStreams.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

class OrderedListing {
public:
    OrderedListing(StandardOutput& out, size_t files);

    // The listing of file `index` (from 0). Its reader must have taken every file before it to
    // a reader of its own (the files are taken in order), so that the head always moves on.
    class Stream final : public ListingStream {
    public:
        Stream(OrderedListing& listing, size_t index) : listing_(listing), index_(index) {}
        bool write(std::string_view bytes) override { return listing_.write(index_, bytes); }

    private:
        OrderedListing& listing_;
        size_t index_;
    };
    Stream stream(size_t index) { return Stream(*this, index); }

    // File `index` is listed whole: what it holds goes out now or when its turn comes.
    void finish(size_t index);
    // Whether standard output has failed (nothing more can be listed).
    bool failed();

    static constexpr size_t kHeld = 1 << 20;

private:
    bool write(size_t index, std::string_view bytes);
    // Moves the head past finished files, writing out what each new head holds.
    void advance();

    StandardOutput& out_;
    std::mutex mutex_;
    std::condition_variable turn_;
    size_t head_ = 0;
    std::vector<std::string> held_;
    std::vector<bool> finished_;
};

} // namespace glyph
