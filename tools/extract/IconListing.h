#pragma once
// The fields of glyphbrowser-extract's output lines.

#include "platform/shell/IconFile.h"

#include <optional>
#include <string>

// A group's name for the listing: "#ID", the stored name escaped so that the line stays one
// tab-separated record, or "-" for an icon file.
std::string groupField(const glyph::GroupName& name);

// "POS:WxHxBPP", or "-" for none.
std::string imageField(const std::optional<glyph::ChosenImage>& image);

// Backslashes, control characters (tab and newline included) and bytes that are not part of
// valid UTF-8 become \\ and \xHH.
std::string escapeField(const std::string& text);
