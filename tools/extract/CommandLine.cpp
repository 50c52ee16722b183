#include "tools/extract/CommandLine.h"

const char* const kExtractHelp =
    R"(Usage: glyphbrowser-extract [--png DIR] FILE

Lists the icons of FILE (a PE or NE program or library of any extension, or an
icon file) as Glyphbrowser shows them.

Output: the number of icons alone on the first line, then one line per icon
with these fields, separated by tabs:
  K       the icon's number, from 1
  GROUP   #ID for a group with a numeric ID; the group's name as stored, in
          UTF-8 (backslashes, control characters and bytes that are not UTF-8
          written as \\ and \xHH); - for an icon file
  LARGE   the image shown at 32 x 32, as POS:WxHxBPP: its position in the
          group's directory (from 1), its own width, height and bits per
          pixel; - when no image of the group can be decoded
  SMALL   the same for 16 x 16

Options:
  --png DIR   also write icon K as DIR/K-32.png and DIR/K-16.png, exactly as
              shown (DIR is created when missing)
  -h, --help  show this text

Exit status:
  0  FILE was read; also when it holds no icons (a readable file that is no
     PE, NE or icon file lists 0 icons)
  1  FILE cannot be read (missing, unreadable, not a regular file) or a PNG
     cannot be written; a one-line message goes to standard error
  2  wrong arguments
)";

std::optional<ExtractCommand> parseCommandLine(const std::vector<std::string>& args,
                                               std::string& error)
{
    ExtractCommand command;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            command.help = true;
        } else if (arg == "--png") {
            if (i + 1 == args.size() || args[i + 1].empty()) {
                error = "--png needs a directory";
                return std::nullopt;
            }
            command.pngDir = args[++i];
        } else if (arg.rfind("--png=", 0) == 0 && arg.size() > 6) {
            command.pngDir = arg.substr(6);
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (command.help)
        return command;
    if (files.size() != 1) {
        error = files.empty() ? "no file given" : "more than one file given";
        return std::nullopt;
    }
    command.file = files.front();
    return command;
}
