/*
 * Follows the offset stored in the DOS header and compares the bytes there with the wanted
 * signature; a failed read or a mismatch at either step gives nullopt.
 */
#include "core/DosStub.h"

#include "core/Structures.h"

#include <cstring>

namespace glyph {

std::optional<uint64_t> findNewHeader(const ByteSource& source, std::string_view signature)
{
    const auto bytes = source.readBytes(0, DosHeader::kSize);
    const auto dos = bytes ? DosHeader::read(*bytes) : std::nullopt;
    if (!dos || dos->m != 'M' || dos->z != 'Z')
        return std::nullopt;
    const uint64_t offset = dos->newHeader;
    const auto found = source.readBytes(offset, signature.size());
    if (!found || std::memcmp(found->data(), signature.data(), signature.size()) != 0)
        return std::nullopt;
    return offset;
}

} // namespace glyph
