/*
 * Builds the text of the listing, one tab-separated record per icon or image. Names pass through
 * escapeField(), which walks the bytes and keeps printable ASCII and valid UTF-8 but spells out
 * whatever could break or reorder a line. The line builders put such finished fields together with
 * sizes, marks and fault codes, and write "-" for a value that is absent.
 */
#include "tools/extract/IconListing.h"

#include "core/GroupIconFile.h"

#include <cstdio>

namespace glyph {

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0; its code point in `cp`.
size_t utf8SequenceLength(const std::string& s, size_t i, uint32_t& cp)
{
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    // The lead byte gives the length and the first bits. C0 and C1 are left out because they could
    // only start overlong forms, and nothing above F4 can lead a code point up to U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 80 AE gives 2, then 80 hex, then U+202E.
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    // Refuses longer spellings of smaller values, surrogates and values past the last code point;
    // the caller then escapes the bytes singly.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return 0;
    return length;
}

void appendHex(std::string& out, uint8_t byte)
{
    // Four characters and the terminating zero.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

// C1 controls, and the bidirectional embeddings, overrides and isolates that would reorder the
// rest of a terminal line.
bool isHiddenControl(uint32_t cp)
{
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E)
           || (cp >= 0x2066 && cp <= 0x2069);
}

void appendCodePoint(std::string& out, uint32_t cp)
{
    char text[12];
    std::snprintf(text, sizeof text, "\\u{%X}", unsigned(cp));
    out += text;
}

} // namespace

std::string escapeField(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = uint8_t(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            appendHex(out, c);
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else if (uint32_t cp = 0; const size_t n = utf8SequenceLength(text, i, cp)) {
            if (isHiddenControl(cp))
                appendCodePoint(out, cp);
            else
                out.append(text, i, n);
            i += n;
        } else {
            // Only this byte is consumed, so reading resumes at the next one and a valid sequence
            // after a stray byte is kept.
            appendHex(out, c);
            ++i;
        }
    }
    return out;
}

std::string groupField(const glyph::GroupName& name)
{
    if (const auto* id = std::get_if<uint16_t>(&name)) {
        // Appended rather than "#" + ...: g++ 12 at -O3 warns falsely about that insert.
        std::string field = "#";
        field += std::to_string(*id);
        return field;
    }
    if (const auto* text = std::get_if<std::string>(&name))
        return escapeField(*text);
    return "-";
}

std::string imageField(const std::optional<glyph::ChosenImage>& image)
{
    if (!image)
        return "-";
    return std::to_string(image->position) + ":" + std::to_string(image->width) + "x"
           + std::to_string(image->height) + "x" + std::to_string(image->bpp);
}

std::string imageLine(const std::string& number, const std::string& group,
                      glyph::IconImages& images, size_t index,
                      const std::optional<glyph::ChosenImage>& large,
                      const std::optional<glyph::ChosenImage>& small)
{
    // Positions count from 1 and `index` from 0.
    const auto mark = [index](const std::optional<glyph::ChosenImage>& shown) {
        return shown && size_t(shown->position) == index + 1 ? "*" : "-";
    };
    // The byte count comes from the directory entry and the size from the image's header, so one
    // can be known while the other is "-".
    const auto range = storedImage(images.entries()[index]);
    const auto& info = images.info(index);
    std::string size = "-", type = "-";
    if (info) {
        size = std::to_string(info->width) + "x" + std::to_string(info->height) + "x"
               + std::to_string(info->bpp);
        type = info->encoding == glyph::ImageEncoding::Png ? "png" : "dib";
    }
    const std::string reason(faultCode(images.fault(index)));
    return number + "\t" + group + "\t" + std::to_string(index + 1) + "\t" + size + "\t" + type
           + "\t" + (range ? std::to_string(range->length) : std::string("-")) + "\t" + mark(large)
           + "\t" + mark(small) + "\t" + reason + "\n";
}

std::string unreadImageLine(const std::string& number, const std::string& group, size_t position)
{
    return number + "\t" + group + "\t" + std::to_string(position) + "\t-\t-\t-\t-\t-\t"
           + std::string(faultCode({ImageProblem::OverBudget})) + "\n";
}

} // namespace glyph
