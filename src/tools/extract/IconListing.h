#pragma once
// The fields of glyphbrowser-extract's output lines.

#include "core/IconFile.h"

#include <optional>
#include <string>

namespace glyph {

// A group's name for the listing: "#ID", the stored name escaped so that the line stays one
// tab-separated record, or "-" for an icon file.
std::string groupField(const glyph::GroupName& name);

// "POS:WxHxBPP", or "-" for none.
std::string imageField(const std::optional<glyph::ChosenImage>& image);

// Backslashes, C0 control characters and DEL (tab and newline included) and bytes that are not
// part of valid UTF-8 become \\ and \xHH; C1 controls (U+0080 to U+009F) and bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) become \u{HEX}.
std::string escapeField(const std::string& text);

// --images: the line of image `index` (from 0) of icon `number`'s directory (see the help text);
// `large` and `small` are the images the views show. REASON is what is known without decoding
// the image (see IconImages::fault).
std::string imageLine(const std::string& number, const std::string& group,
                      glyph::IconImages& images, size_t index,
                      const std::optional<glyph::ChosenImage>& large,
                      const std::optional<glyph::ChosenImage>& small);

// The line of an image at `position` (from 1) whose entry could not be read again (the file's
// work budget was spent): every field past POS is -, but REASON, which says over-budget.
std::string unreadImageLine(const std::string& number, const std::string& group, size_t position);

} // namespace glyph
