#pragma once
// The arguments of glyphbrowser-extract.

#include <optional>
#include <string>
#include <vector>

struct ExtractCommand {
    bool help = false;
    std::string file;                  // as given (file names are bytes)
    std::optional<std::string> pngDir; // --png DIR
};

// The command, or nullopt with `error` set for a usage error.
std::optional<ExtractCommand> parseCommandLine(const std::vector<std::string>& args,
                                               std::string& error);

extern const char* const kExtractHelp;
