#pragma once
// The arguments of glyphbrowser-extract.

#include <optional>
#include <string>
#include <vector>

struct ExtractCommand {
    bool help = false;
    std::string file;                  // as given (file names are bytes)
    std::optional<std::string> pngDir; // --png DIR
    std::optional<int> thumbnailSize;  // --thumbnail SIZE: write `output` instead of listing
    std::string output;                // the thumbnail's PNG file
};

// The largest thumbnail --thumbnail accepts (freedesktop's largest is 1024).
constexpr int kMaxThumbnailSize = 4096;

// The command, or nullopt with `error` set for a usage error.
std::optional<ExtractCommand> parseCommandLine(const std::vector<std::string>& args,
                                               std::string& error);

extern const char* const kExtractHelp;
