#pragma once
// The arguments of glyphbrowser-extract.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace glyph {

// What each icon's lines show: the images shown at 32 and 16 px, or every image of the group.
enum class Listing { Icons, Images };

// The files written besides the listing.
enum class Output {
    None,
    Png,    // --png DIR: the shown images at 32 and 16 px
    PngAll, // --png-all DIR: every image at its own size
    Ico,    // --ico DIR: each group as an icon (cursor) file, losslessly
};

struct ExtractCommand {
    bool help = false;
    bool version = false;
    std::vector<std::string> files; // as given (file names are bytes)
    Listing listing = Listing::Icons;
    Output output = Output::None;
    std::string outputDir;            // DIR of the output option; "-" for standard output
    std::optional<size_t> icon;       // --icon N, from 1
    std::optional<std::string> group; // --group NAME, as the listing writes it
    bool cursors = false;             // --cursors
    bool recursive = false;           // -r: `files` are folders, read with every file below them
    bool all = false;                 // --all: with -r, list the files without icons too
    std::optional<int> thumbnailSize; // --thumbnail SIZE: write `thumbnailOutput` instead
    std::string thumbnailOutput;      // the thumbnail's PNG file

    bool toStandardOutput() const { return output != Output::None && outputDir == "-"; }
};

// The largest thumbnail --thumbnail accepts (freedesktop's largest is 1024).
constexpr int kMaxThumbnailSize = 4096;

// The command, or nullopt with `error` set for a usage error.
std::optional<ExtractCommand> parseCommandLine(const std::vector<std::string>& args,
                                               std::string& error);

extern const char* const kExtractHelp;

} // namespace glyph
