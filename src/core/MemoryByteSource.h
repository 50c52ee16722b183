#pragma once
// A byte source over bytes held in memory (tests, the fuzzer): its reads are copies, charged by
// their bytes alone.

#include "core/ByteSource.h"

#include <cstring>
#include <vector>

namespace glyph {

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint64_t size() const override { return bytes_.size(); }

    bool read(uint64_t offset, std::span<uint8_t> out) const override
    {
        if (!contains(offset, out.size()) || !chargeFetch(out.size(), 0))
            return false;
        if (!out.empty())
            std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace glyph
