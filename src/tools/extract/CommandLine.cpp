/*
 * Turns the program's arguments into an ExtractCommand, or into nullopt with a one-line message in
 * `error`. One pass over the arguments sorts them into operands, plain flags and options with a
 * value; the first argument that is wrong by itself ends it. Rules that depend on several
 * arguments wait until that pass is over, so the order of options does not matter to them. Last,
 * the thumbnail form's second operand is moved out of the file list into its own field. The usage
 * text is kept here too, so a change to an option has to be made in both.
 */
#include "tools/extract/CommandLine.h"

#include "core/IconResources.h"

#include <array>

namespace glyph {

// A raw string: backslashes and quotes stand as they are printed, and the first closing
// parenthesis followed directly by a double quote would end the text. The limits in it are typed
// by hand, so the 4096 given for --thumbnail has to be changed together with kMaxThumbnailSize.
const char* const kExtractHelp =
    R"(Usage: glyphbrowser-extract [OPTION]... FILE...
       glyphbrowser-extract -r [OPTION]... DIR...
       glyphbrowser-extract --thumbnail SIZE FILE OUTPUT

Lists the icons of each FILE (a PE or NE program or library of any extension,
or an icon file) as Glyphbrowser shows them, and writes them out as icon files
or PNG files.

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

With --images: the number of image lines alone on the first line, then one
line per image of every icon listed, in the group's stored order, with these
fields, separated by tabs:
  K       the icon's number, from 1
  GROUP   as above
  POS     the image's position in the group's directory, from 1
  SIZE    WxHxBPP from the image's own header; - when it has no header that
          can be decoded or is missing from the file
  TYPE    png or dib; - as for SIZE
  BYTES   the image's stored byte count; - when it is missing
  LARGE   * when the 32 x 32 view shows this image, otherwise -
  SMALL   the same for 16 x 16
  REASON  - when nothing was found wrong; otherwise why the image cannot be
          shown: missing (not in the file), cut-short (its data ends early),
          bad-signature (a damaged PNG signature), not-an-image (no PNG or
          bitmap header this program decodes), over-budget (past the work
          budget below), or the PNG decoder's error: png-crc, png-chunks,
          png-header, png-too-large, png-palette, png-no-data, png-end, and,
          for the images tried for the views, png-data and png-filter (a
          PNG's data is inflated only to be shown or written: --png-all
          reports these for every image)

With more than one FILE, each file's lines are preceded by a line of its own
with the file's name (escaped as GROUP is) and a colon.

With -r, every file below each DIR (in its subfolders too) is read, several at
a time on every processor, and listed as with more than one FILE, DIR by DIR
in the order given and each DIR's files in bytewise order of their paths.
Files that hold no icon (or not the one --icon or --group asks for) are left
out unless --all is given. Regular files and symbolic links to them are read;
a symbolic link to a folder is not followed, and a FIFO, device or socket is
never opened (it is named on standard error and left out).

Each FILE has a budget of work (a floor plus a small multiple of its size,
capped): every byte read, inflated or copied, pixel decoded, scaled or
encoded and directory entry or name visited counts against it. What lies past
it is left out (fields read -, images are not written) and the file is
reported; the count of icons stays as the file gives it. Real files stay far
within their budget.

Options:
  --images    list every image of each icon instead of the shown ones
  --ico DIR   write icon K as DIR/K.ico: the group as it is stored (every
              image the group lists, in order, with its directory entry's
              fields and its bytes unchanged; images missing from the file
              are left out); for an icon file, the file's own images
  --png DIR   write icon K's shown images as DIR/K-32.png and DIR/K-16.png
  --png-all DIR
              write every image of icon K at its own size, unscaled, as
              DIR/K-WxH-BPP.png (DIR/K-POS-WxH-BPP.png for images of a group
              that share size and depth)
              With --ico, --png and --png-all, DIR is created when missing;
              each file is written under a temporary name and renamed,
              replacing what had its name; with more than one FILE, the
              files of the N-th FILE go into DIR/N (from 1); with -r, the
              files of IN/PATH go into DIR/PATH, a folder named after the file
              (DIR/N/PATH for the N-th of several IN). DIR - writes the
              one file to standard output instead of listing (ICO or PNG;
              not with --png): one FILE and one icon, with one image for
              --png-all
  --icon N    only icon N (from 1)
  --group NAME
              only the icon whose GROUP is NAME, as listed (#ID for a
              numeric ID)
  --cursors   work on the cursors instead of the icons: cursor groups, or a
              cursor file (.cur); --ico writes DIR/K.cur with the hotspots
  -r, --recursive
              read every file below each DIR given (see above); a FILE given
              instead of a DIR is read as it is
  --all       with -r, list the files that hold no icon too (a count of 0)
  --thumbnail SIZE
              list nothing; write the first icon as the PNG file OUTPUT, at
              most SIZE pixels (1 to 4096) on its longer side and at most twice
              its image's size, aspect kept (a freedesktop thumbnailer);
              an existing regular OUTPUT is written in place, a missing one
              created; a symbolic link, FIFO or device is refused; on failure
              OUTPUT keeps its old contents or is removed
  -h, --help  show this text
  --version   show the version

Examples:
  glyphbrowser-extract app.exe                 list the icons
  glyphbrowser-extract --images app.exe        list every image
  glyphbrowser-extract --ico icons app.exe     icons/1.ico, icons/2.ico, ...
  glyphbrowser-extract --ico - --group MAINICON app.exe > main.ico
  glyphbrowser-extract --png shown app.exe     shown/1-32.png, shown/1-16.png, ...
  glyphbrowser-extract --png-all images --icon 2 app.exe
  glyphbrowser-extract --cursors --ico cursors app.exe
  glyphbrowser-extract *.dll                   several files, one run
  glyphbrowser-extract -r games                every icon under games/
  glyphbrowser-extract -r --all games          ... and the files without icons
  glyphbrowser-extract -r --group MAINICON --ico main games
                                               main/sub/app.exe/K.ico for each
                                               program's MAINICON (icon K)
  glyphbrowser-extract --thumbnail 128 setup.exe setup.png

Exit status:
  0  every FILE was read and everything asked for written; also when a
     FILE holds no icons (a readable file that is no PE, NE or icon file
     lists 0 icons)
  1  a FILE cannot be read (missing, unreadable, not a regular file), a
     folder below a DIR cannot be read (-r), or a FILE changed while it was
     read (its output files are then not written), an output file or
     standard output cannot be written, an icon has no image to write
     (--ico), an image cannot be decoded (--png-all), or a FILE cost more
     than its work budget; with --thumbnail also when FILE holds no icon
     that can be shown; a one-line message goes to standard error for each,
     and the other FILEs still run
  2  wrong arguments, or --icon or --group names no icon of a FILE (with -r
     such a file is left out), or standard output was asked for with more
     than one file to write
)";

namespace {

// Decimal digits only, 1 to `most`.
std::optional<int> parseNumber(const std::string& text, int most)
{
    // The length limit comes before the conversion because std::stoi throws when a number does not
    // fit an int; five digits reach 99999 at most. The digit test refuses signs and leading
    // blanks, which std::stoi would accept. Leading zeros pass within the limit: "007" gives 7,
    // while "000007" has six characters and is refused.
    if (text.empty() || text.size() > 5
        || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    // Zero consists of digits only and is turned away here. With `most` at 4096, "4096" is
    // returned and "4097" gives nullopt.
    if (value < 1 || value > most)
        return std::nullopt;
    return value;
}

// The options that take a value. One that is not listed here is never split from its value, so a
// new one needs both an entry here and a branch in parseCommandLine(). The order is free although
// --png begins --png-all, since splitOption() compares the whole name, or the name with its equals
// sign.
constexpr std::array kValueOptions = {"--png",  "--png-all", "--ico",
                                      "--icon", "--group",   "--thumbnail"};

// For "--option VALUE" and "--option=VALUE": the option's name and its value.
struct OptionArgument {
    std::string name;
    // Absent when the option was the last argument, but present and empty for "--ico=".
    // setOutput() refuses both, and parseNumber() refuses the empty text.
    std::optional<std::string> value;
};

// When the value is an argument of its own, `i` is moved onto it, so that the caller's loop does
// not read it again as an operand. The value is taken whatever it looks like: "--ico --images"
// names a directory called "--images".
OptionArgument splitOption(const std::vector<std::string>& args, size_t& i)
{
    const std::string& arg = args[i];
    // Tries both spellings of each name. For "--ico=out" the name has 5 characters, so the value
    // starts at offset 6 and is "out"; a further equals sign stays part of the value.
    for (const char* option : kValueOptions) {
        const std::string name = option;
        if (arg == name)
            return {name, i + 1 < args.size() ? std::optional(args[++i]) : std::nullopt};
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. "--png-all=x" does not match "--png" here, because the character after the
        // name is a hyphen.
        if (arg.rfind(name + "=", 0) == 0)
            return {name, arg.substr(name.size() + 1)};
    }
    // No name matched, so the whole argument comes back as the name; it fits no branch of
    // parseCommandLine() and ends as an unknown option.
    return {arg, std::nullopt};
}

// Shared by the three options that write files. Output::None means that none was seen so far, so a
// second one is refused even when it repeats the first: "--ico a --ico b" is an error, not a
// change of directory.
bool setOutput(ExtractCommand& command, Output output, const std::string& name,
               const std::optional<std::string>& dir, std::string& error)
{
    if (command.output != Output::None) {
        error = "only one of --ico, --png and --png-all goes in one run";
        return false;
    }
    if (!dir || dir->empty()) {
        error = name + " needs a directory";
        return false;
    }
    // A directory of "-" is stored like any other; ExtractCommand::toStandardOutput() gives it its
    // meaning, and checkCommand() then limits what may go with it.
    command.output = output;
    command.outputDir = *dir;
    return true;
}

// The combinations that cannot work, checked once every argument is known.
bool checkCommand(const ExtractCommand& command, std::string& error)
{
    // Decided first and on its own, because here the operands are an input and an output and not a
    // list of inputs. Each setting is compared with its default, so a new option that must not go
    // with --thumbnail has to be added to this condition.
    if (command.thumbnailSize) {
        if (command.output != Output::None || command.listing != Listing::Icons || command.icon
            || command.group || command.cursors || command.recursive || command.all) {
            error = "--thumbnail takes no other option";
            return false;
        }
        // Exactly two, which parseCommandLine() relies on when it takes files[1] as the output.
        if (command.files.size() != 2) {
            error = "--thumbnail needs a file and an output file";
            return false;
        }
        return true;
    }
    // Reached only without --thumbnail; from here on at least one operand exists.
    if (command.files.empty()) {
        error = command.recursive ? "-r needs a folder" : "no file given";
        return false;
    }
    if (command.all && !command.recursive) {
        error = "--all goes with -r";
        return false;
    }
    // Both pick a single icon, one by number and one by name, so only one of them can apply.
    if (command.icon && command.group) {
        error = "--icon and --group do not go together";
        return false;
    }
    // One stream can carry one file only. --png makes two per icon, and several operands or a
    // folder can give many, so these are refused before anything is read. How many icons the one
    // FILE holds cannot be told from the arguments and is not checked here.
    if (command.toStandardOutput()) {
        if (command.output == Output::Png) {
            error = "--png writes two files per icon; standard output takes --ico or --png-all";
            return false;
        }
        if (command.files.size() != 1 || command.recursive) {
            error = "standard output takes the files of one FILE";
            return false;
        }
    }
    return true;
}

} // namespace

// Fills `command` from left to right and returns at the first bad argument, leaving its message in
// `error`. A flag may be repeated without effect, and a second --icon with a valid number replaces
// the first.
std::optional<ExtractCommand> parseCommandLine(const std::vector<std::string>& args,
                                               std::string& error)
{
    ExtractCommand command;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Operands: everything after "--", an empty argument, and a lone "-", which is kept as a
        // file name. Testing for empty first means that arg[0] is read only when there is a
        // character.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            command.files.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped. After it the test above takes every argument, so "--
        // --all" names a file called "--all", and a second "--" is a file name too.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only noted, not acted on: the arguments after it are still read, so "--help --bogus" is
        // a usage error.
        if (arg == "-h" || arg == "--help") {
            command.help = true;
            continue;
        }
        if (arg == "--version") {
            command.version = true;
            continue;
        }
        if (arg == "--images") {
            command.listing = Listing::Images;
            continue;
        }
        if (arg == "--cursors") {
            command.cursors = true;
            continue;
        }
        if (arg == "-r" || arg == "--recursive") {
            command.recursive = true;
            continue;
        }
        if (arg == "--all") {
            command.all = true;
            continue;
        }
        // Comes after the flags, so what is left is an option with a value or an unknown one. `i`
        // may move here, but `arg` stays bound to the option itself, and the unknown-option
        // message below therefore names the right argument.
        const auto [name, value] = splitOption(args, i);
        bool ok = true;
        if (name == "--png") {
            ok = setOutput(command, Output::Png, name, value, error);
        } else if (name == "--png-all") {
            ok = setOutput(command, Output::PngAll, name, value, error);
        } else if (name == "--ico") {
            ok = setOutput(command, Output::Ico, name, value, error);
        } else if (name == "--icon") {
            // A missing value and a bad number both become nullopt and share one message. The
            // upper limit is the reader's own limit on icons per file, so a larger number could
            // never name an icon.
            const auto number =
                value ? parseNumber(*value, int(glyph::kMaxIconsPerFile)) : std::nullopt;
            if (number)
                command.icon = size_t(*number);
            else
                error = "--icon needs an icon number from 1 to "
                        + std::to_string(glyph::kMaxIconsPerFile);
            ok = number.has_value();
        } else if (name == "--group") {
            if (value && !value->empty())
                command.group = *value;
            else
                error = "--group needs a group name";
            ok = command.group.has_value();
        } else if (name == "--thumbnail") {
            // Assigned even when it is nullopt, so a bad size clears one given earlier and the
            // test below sees the failure.
            command.thumbnailSize = value ? parseNumber(*value, kMaxThumbnailSize) : std::nullopt;
            if (!command.thumbnailSize)
                error = "--thumbnail needs a size from 1 to " + std::to_string(kMaxThumbnailSize);
            ok = command.thumbnailSize.has_value();
        } else {
            error = "unknown option " + arg;
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    // Returned ahead of checkCommand(), so that "--help" works without a file and beside options
    // that would otherwise clash.
    if (command.help || command.version)
        return command;
    if (!checkCommand(command, error))
        return std::nullopt;
    // Has to follow checkCommand(), which counts both operands. The operands setup.exe and
    // setup.png become files = {setup.exe} and thumbnailOutput = setup.png, so `files` holds
    // inputs only.
    if (command.thumbnailSize) {
        command.thumbnailOutput = command.files[1];
        command.files.resize(1);
    }
    return command;
}

} // namespace glyph
