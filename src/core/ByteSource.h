#pragma once
// Random access to the bytes of a file (or of a buffer), read range by range so that a huge file
// is never loaded whole. Each fetch from the underlying storage is charged to the source's work
// meter, if it has one; a fetch the meter refuses fails like a read past the end.

#include "core/WorkMeter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace glyph {

// A range of bytes inside a source.
struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool operator==(const ByteRange&) const = default;
    bool operator<(const ByteRange& other) const
    {
        return offset != other.offset ? offset < other.offset : length < other.length;
    }
};

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The size the source had when it was opened; reads may still fail if it shrinks.
    virtual uint64_t size() const = 0;

    // Fills `out` with the bytes at `offset`; false (and `out` unspecified) unless every byte
    // could be read.
    virtual bool read(uint64_t offset, std::span<uint8_t> out) const = 0;

    // From now on every fetch is charged to `meter` (which must outlive the source); nullptr
    // charges nothing.
    void setMeter(WorkMeter* meter) { meter_ = meter; }

    // Charges work done on this source's bytes (entries visited, pixels decoded...) to its meter;
    // false, charging nothing, when the meter refuses it. Always true without a meter.
    bool charge(Work kind, uint64_t amount, uint64_t weight = 1) const
    {
        return !meter_ || meter_->charge(kind, amount, weight);
    }
    bool charge(std::initializer_list<WorkItem> items) const
    {
        return !meter_ || meter_->charge(items);
    }
    // Whether the meter could pay for that work now (charges nothing).
    bool affords(Work kind, uint64_t amount, uint64_t weight = 1) const
    {
        return !meter_ || meter_->affords(kind, amount, weight);
    }

    // Whether a read of bytes inside size() has failed since the source was opened: the file
    // shrank or could no longer be read (an I/O error), so what was read of it may not be whole.
    // A read refused by the work meter, or one that reaches past size(), is not such a failure.
    bool readFailed() const { return readError_ != 0; }
    // The error of the first such failure (EIO, or ENODATA for a file cut short); 0 when none.
    int readError() const { return readError_; }

    // True when [offset, offset + length) lies inside size().
    bool contains(uint64_t offset, uint64_t length) const
    {
        return offset <= size() && length <= size() - offset;
    }

    // Charges refused by the meter so far (0 without a meter): a failure that raised it was for
    // want of budget.
    uint64_t refusals() const { return meter_ ? meter_->figures().refused : 0; }

    // The bytes at `offset`, or nullopt when the range lies outside the source or cannot be read.
    // The allocation is bounded by the source's real size and by what the meter can still pay (a
    // read it cannot pay for counts as refused).
    std::optional<std::vector<uint8_t>> readBytes(uint64_t offset, uint64_t length) const
    {
        if (!contains(offset, length))
            return std::nullopt;
        if (!affords(Work::ByteRead, length)) {
            if (meter_)
                meter_->refuse();
            return std::nullopt;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!read(offset, bytes))
            return std::nullopt;
        return bytes;
    }

    // The part of [offset, offset + length) that lies inside the source; nullopt when `offset`
    // itself is beyond the end.
    std::optional<ByteRange> clip(uint64_t offset, uint64_t length) const
    {
        if (offset > size())
            return std::nullopt;
        const uint64_t available = size() - offset;
        return ByteRange{offset, length < available ? length : available};
    }

protected:
    // Charges a fetch of `bytes` from the storage in `calls` system calls; false when the meter
    // refuses it.
    bool chargeFetch(uint64_t bytes, uint64_t calls = 1) const
    {
        return !meter_ || meter_->charge({{Work::FileRead, calls}, {Work::ByteRead, bytes}});
    }
    // Records that bytes inside size() could not be read (the first error is kept).
    void failedRead(int error) const
    {
        if (readError_ == 0)
            readError_ = error;
    }

private:
    WorkMeter* meter_ = nullptr;
    mutable int readError_ = 0;
};

} // namespace glyph
