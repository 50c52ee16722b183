#pragma once
// The work one file may cost, and what it has cost so far.
//
// Every layer that does work on behalf of a file charges it here, where the work happens: each
// read from the file and the bytes it fetches, each byte inflated, each pixel decoded, scaled or
// encoded, each directory entry, section header, PNG chunk and name byte visited. A charge the
// file's budget cannot pay is refused, and the caller leaves that piece out (an image becomes a
// blank slot, a name is given as nothing, a read fails); nothing else changes, so the count of
// icons stays what the file's directories say. The walk that finds the icons is charged too: a
// real file's costs a few hundred units per icon, far below the budget's floor, and only a
// directory crafted to cost more than a whole budget ends its walk early.
//
// Work is measured in units of about a nanosecond on the development machine (2 cores,
// 2026-12), each kind's cost rounded up from what it measured: a decode, a read or an upscale
// that would take a second costs about a billion units. The budget of a file is a floor plus a
// small multiple of its size, capped, so that no file costs more than a fraction of a second
// whatever it holds. Caches elsewhere (decoded images, shared directories) only make the work
// cheaper; a cache hit on behalf of a new request is still charged as the work it stands for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace glyph {

enum class Work : uint8_t {
    FileRead,      // a read call to the file (a block fetched, or a large read)
    ByteRead,      // a byte fetched from the file
    GroupVisited,  // an icon's group asked for: its images found, chosen from, handed out
    EntryVisited,  // a resource, NE or group directory entry (with its image looked up), or a
                   // section header
    EntryRanked,   // an entry of a group ranked for a wanted size
    NameByte,      // a byte of a group name built (UTF-8)
    ImageProbed,   // an image's header read and parsed
    ImageDecoded,  // a decode started (its decoder set up and its buffers allocated), paid for
                   // even when the decode's own work is then refused
    ChunkVisited,  // a PNG chunk header walked
    ByteInflated,  // a byte of PNG image data inflated
    ByteFiltered,  // a byte of PNG image data un-filtered (weighted by its row's filter)
    PixelDecoded,  // a pixel decoded (weighted: 16-bit and interlaced images cost more)
    PixelScaled,   // a source pixel read by the scaler
    PixelRendered, // a pixel of a rendering made (scaled or fitted into its square)
    PixelEncoded,  // a pixel written into a PNG
    ByteCopied,    // a byte copied out of the file into an output file (--ico)
    LineListed,    // a line of a listing written
    IconHanded,    // an icon handed to the window at both sizes: its handles and list entries
    FileWritten,   // an output file created, written and renamed into place
    Count
};

// What one unit of each kind costs.
constexpr std::array<uint64_t, size_t(Work::Count)> kWorkCost = {
    1000,   // FileRead: a system call, and a block's bookkeeping
    1,      // ByteRead: fetched from the page cache, copied, and for --ico written out again
    1000,   // GroupVisited
    150,    // EntryVisited
    20,     // EntryRanked
    8,      // NameByte
    200,    // ImageProbed
    5000,   // ImageDecoded
    100,    // ChunkVisited
    3,      // ByteInflated: zlib inflating long runs of zeros, the worst case
    1,      // ByteFiltered: weighted by the filter (see PngCodec.cpp)
    4,      // PixelDecoded: a DIB or 8-bit PNG pixel un-filtered and converted
    6,      // PixelScaled
    32,     // PixelRendered: bilinear upscaling, the dearest per target pixel
    40,     // PixelEncoded: filtered and deflated
    2,      // ByteCopied: copied and written out again, whether its block was cached or not
    400,    // LineListed: its fields formatted and written
    3000,   // IconHanded: two handles, two image-list entries, two view items
    80'000, // FileWritten: a new name in a folder, its data, its rename
};

// The budget of a file of `fileSize` bytes: kWorkFloor plus kWorkPerFileByte per byte, at most
// kWorkCeiling.
constexpr uint64_t kWorkFloor = 224'000'000;
constexpr uint64_t kWorkPerFileByte = 64;
constexpr uint64_t kWorkCeiling = 288'000'000;
uint64_t workBudgetFor(uint64_t fileSize);

// Amounts charged so far, by kind (each the number of units of that kind, before weighting).
struct WorkFigures {
    std::array<uint64_t, size_t(Work::Count)> amounts{};
    uint64_t used = 0;    // units charged
    uint64_t budget = 0;  // units the file may cost
    uint64_t refused = 0; // charges refused for want of budget

    uint64_t operator[](Work kind) const { return amounts[size_t(kind)]; }
    // The figures of two uses added up (their budgets too).
    WorkFigures& operator+=(const WorkFigures& other)
    {
        for (size_t k = 0; k < amounts.size(); ++k)
            amounts[k] += other.amounts[k];
        used += other.used;
        budget += other.budget;
        refused += other.refused;
        return *this;
    }
};

// One part of a charge: `amount` units of `kind`, each `weight` times its cost.
struct WorkItem {
    Work kind;
    uint64_t amount;
    uint64_t weight = 1;
};

class WorkMeter {
public:
    explicit WorkMeter(uint64_t budget) { figures_.budget = budget; }
    static WorkMeter forFileSize(uint64_t fileSize) { return WorkMeter(workBudgetFor(fileSize)); }

    // Charges every item, or nothing: false (and one refusal counted) when the budget left
    // cannot pay them all.
    bool charge(std::initializer_list<WorkItem> items);
    bool charge(Work kind, uint64_t amount, uint64_t weight = 1)
    {
        return charge({WorkItem{kind, amount, weight}});
    }
    // Whether the items could be paid now (charges nothing).
    bool affords(std::initializer_list<WorkItem> items) const;
    bool affords(Work kind, uint64_t amount, uint64_t weight = 1) const
    {
        return affords({WorkItem{kind, amount, weight}});
    }

    // Counts a refusal of work that was found unaffordable before it was charged.
    void refuse() { ++figures_.refused; }

    uint64_t left() const { return figures_.budget - figures_.used; }
    const WorkFigures& figures() const { return figures_; }

private:
    // The items' cost, saturating: a product past 2^64 is simply more than any budget.
    static uint64_t cost(std::initializer_list<WorkItem> items);
    WorkFigures figures_;
};

} // namespace glyph
