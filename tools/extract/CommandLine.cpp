/*
 * Turns the argument list into an ExtractCommand and holds the help text. One pass from left to
 * right collects options and file names, which may be mixed freely until "--"; how many files are
 * needed is checked only afterwards, since that depends on whether --thumbnail was seen. A
 * malformed option ends the pass at once with its error, and a repeated option overrides its
 * earlier value.
 */
#include "tools/extract/CommandLine.h"

const char* const kExtractHelp =
    R"(Usage: glyphbrowser-extract [--png DIR] FILE
       glyphbrowser-extract --thumbnail SIZE FILE OUTPUT

Lists the icons of FILE (a PE or NE program or library of any extension, or an
icon file) as Glyphbrowser shows them.

Output: the number of icons alone on the first line, then one line per icon
with these fields, separated by tabs:
  K       the icon's number, from 1
  GROUP   #ID for a group with a numeric ID; the group's name as stored, in
          UTF-8 (backslashes, control characters and bytes that are not UTF-8
          written as \\ and \xHH; C1 controls and bidirectional overrides as
          \u{HEX}, e.g. \u{202E}); - for an icon file
  LARGE   the image shown at 32 x 32, as POS:WxHxBPP: its position in the
          group's directory (from 1), its own width, height and bits per
          pixel; - when no image of the group can be decoded
  SMALL   the same for 16 x 16

Options:
  --png DIR   also write icon K as DIR/K-32.png and DIR/K-16.png, exactly as
              shown (DIR is created when missing); each file is written under
              a temporary name and renamed, replacing what had its name
  --thumbnail SIZE
              list nothing; write the first icon as the PNG file OUTPUT, at
              most SIZE pixels (1 to 4096) on its longer side and at most twice
              its image's size, aspect kept (a freedesktop thumbnailer);
              an existing regular OUTPUT is written in place, a missing one
              created; a symbolic link, FIFO or device is refused; on failure
              OUTPUT keeps its old contents or is removed
  -h, --help  show this text

Exit status:
  0  FILE was read; also when it holds no icons (a readable file that is no
     PE, NE or icon file lists 0 icons)
  1  FILE cannot be read (missing, unreadable, not a regular file), a PNG
     file or standard output cannot be written; with --thumbnail also when
     FILE holds no icon that can be shown; a one-line message goes to
     standard error
  2  wrong arguments
)";

namespace {

// SIZE of --thumbnail: decimal digits only, 1 to kMaxThumbnailSize.
std::optional<int> parseSize(const std::string& text)
{
    // The length test keeps std::stoi to at most 9999, so it can neither overflow nor throw; signs
    // and spaces fail the digit test. "0064" gives 64, "00064" is too long, and "4097" passes here
    // but fails the range check.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int size = std::stoi(text);
    if (size < 1 || size > kMaxThumbnailSize)
        return std::nullopt;
    return size;
}

} // namespace

std::optional<ExtractCommand> parseCommandLine(const std::vector<std::string>& args,
                                               std::string& error)
{
    ExtractCommand command;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The empty test must precede arg[0] != '-'. An empty argument and a lone "-" count as
        // file names, as does everything after "--", even "-x".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            command.help = true;
        } else if (arg == "--png") {
            // Whatever follows is taken as the directory, even with a leading dash: "--png --help"
            // names a folder "--help".
            if (i + 1 == args.size() || args[i + 1].empty()) {
                error = "--png needs a directory";
                return std::nullopt;
            }
            command.pngDir = args[++i];
        } else if (arg.rfind("--png=", 0) == 0 && arg.size() > 6) {
            // The prefix is 6 characters long; a bare "--png=" fails the size test above and is
            // reported as an unknown option.
            command.pngDir = arg.substr(6);
        } else if (arg == "--thumbnail" || arg.rfind("--thumbnail=", 0) == 0) {
            const bool joined = arg != "--thumbnail";
            if (!joined && i + 1 == args.size()) {
                error = "--thumbnail needs a size";
                return std::nullopt;
            }
            // "--thumbnail=256" leaves "256" after its 12-character prefix; the separate form
            // advances i so that the size is not read again as a file. An empty size in either
            // form gets the range error.
            command.thumbnailSize = parseSize(joined ? arg.substr(12) : args[++i]);
            if (!command.thumbnailSize) {
                error = "--thumbnail needs a size from 1 to " + std::to_string(kMaxThumbnailSize);
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Help needs no file, so it returns before the checks below; a bad option anywhere in the list
    // has already failed.
    if (command.help)
        return command;
    if (command.thumbnailSize) {
        if (command.pngDir) {
            error = "--png and --thumbnail do not go together";
            return std::nullopt;
        }
        if (files.size() != 2) {
            error = "--thumbnail needs a file and an output file";
            return std::nullopt;
        }
        command.file = files[0];
        command.output = files[1];
        return command;
    }
    // A second name is an error, not ignored, as when OUTPUT is given without --thumbnail.
    if (files.size() != 1) {
        error = files.empty() ? "no file given" : "more than one file given";
        return std::nullopt;
    }
    command.file = files.front();
    return command;
}
