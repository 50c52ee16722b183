/*
 * Finds the newer header behind a DOS stub by checking for MZ, following the offset stored at 0x3C
 * and comparing the signature found there.
 */
#include "platform/shell/formats/DosStub.h"

#include "platform/shell/formats/ByteReader.h"

#include <cstring>

namespace glyph {

std::optional<uint64_t> findNewHeader(const ByteSource& source, std::string_view signature)
{
    const auto dos = source.readBytes(0, 0x40);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
        return std::nullopt;
    // These are the last four of the 0x40 bytes read, so the value is present.
    const uint64_t offset = *ByteReader(*dos).u32(0x3C);
    const auto found = source.readBytes(offset, signature.size());
    if (!found || std::memcmp(found->data(), signature.data(), signature.size()) != 0)
        return std::nullopt;
    return offset;
}

} // namespace glyph
