// glyphbrowser-extract: lists the icons of files as Glyphbrowser shows them and writes them out:
// as icon files exactly as stored, as PNG files of every image or of the shown ones, or as a
// file's thumbnail. Links no Qt, so that it starts in milliseconds.

#include "tools/extract/CommandLine.h"
#include "tools/extract/IconExport.h"
#include "tools/extract/IconListing.h"
#include "tools/extract/OutputDirectory.h"
#include "tools/extract/PngOutput.h"
#include "tools/extract/StandardStreams.h"
#include "tools/extract/Thumbnail.h"
#include "tools/extract/ThumbnailOutput.h"

#include "platform/shell/formats/IconFile.h"

#include <algorithm>
#include <string>

#ifndef GLYPH_VERSION
#define GLYPH_VERSION "unknown"
#endif

namespace glyph {
namespace {

constexpr const char* kProgram = "glyphbrowser-extract";
constexpr int kLargeSize = 32;
constexpr int kSmallSize = 16;

int fail(int status, const std::string& message)
{
    printError(std::string(kProgram) + ": " + message);
    return status;
}

// --thumbnail: the first icon as one PNG file, and no listing.
int writeThumbnail(const IconFile& file, const ExtractCommand& command)
{
    const auto thumbnail = renderThumbnail(file, *command.thumbnailSize);
    if (!thumbnail)
        return fail(1, command.files[0] + " holds no icon to show");
    const auto png = encodePng(*thumbnail);
    if (!png)
        return fail(1, "cannot encode the thumbnail of " + command.files[0]);
    std::string error;
    if (!writeThumbnailFile(command.thumbnailOutput, *png, error))
        return fail(1, error);
    return 0;
}

// --png: icon `number`'s shown image at one size as NUMBER-SIZE.png.
std::optional<NamedFile> shownPng(const std::string& number, int size, glyph::IconImages& images)
{
    const auto png = encodePng(*images.render(size).image);
    if (!png)
        return std::nullopt;
    return NamedFile{number + "-" + std::to_string(size) + ".png", *png};
}

// Where one FILE's output files go: a folder, or standard output for the one file.
class FileSink {
public:
    explicit FileSink(std::optional<OutputDirectory> dir) : dir_(std::move(dir)) {}

    bool put(const NamedFile& file, std::string& error)
    {
        if (dir_)
            return dir_->stage(file.name, file.bytes, error);
        if (written_) { // the command checks that one file is asked for; never two on one stream
            error = "standard output takes one file";
            return false;
        }
        written_ = true;
        return writeStandardOutput(file.bytes, error);
    }
    bool commit(std::string& error) { return !dir_ || dir_->commit(error); }

private:
    std::optional<OutputDirectory> dir_;
    bool written_ = false;
};

// The icons the command selects in `file` (indexes from 0), or nullopt after reporting why not.
std::optional<std::vector<size_t>> selectIcons(const IconFile& file, const ExtractCommand& command,
                                               const std::string& path)
{
    const size_t count = file.iconCount();
    if (command.icon) {
        if (*command.icon > count) {
            fail(2, path + " has " + std::to_string(count) + " icons: there is no icon "
                        + std::to_string(*command.icon));
            return std::nullopt;
        }
        return std::vector<size_t>{*command.icon - 1};
    }
    if (command.group) {
        for (size_t k = 0; k < count; ++k)
            if (groupField(file.groupName(k)) == *command.group)
                return std::vector<size_t>{k};
        fail(2, path + " has no group " + *command.group);
        return std::nullopt;
    }
    std::vector<size_t> all(count);
    for (size_t k = 0; k < count; ++k)
        all[k] = k;
    return all;
}

// One FILE: its listing appended to `out`, its files written. The exit status for it.
int runFile(const ExtractCommand& command, const std::string& path, const std::string& outputDir,
            std::string& out)
{
    std::string whyNot, error;
    const glyph::IconKind kind =
        command.cursors ? glyph::IconKind::Cursors : glyph::IconKind::Icons;
    const auto file = IconFile::open(path.c_str(), &whyNot, kind);
    if (!file)
        return fail(1, "cannot read " + path + ": " + whyNot);
    const auto icons = selectIcons(*file, command, path);
    if (!icons)
        return 2;

    const bool toStandardOutput = command.toStandardOutput();
    if (toStandardOutput && icons->size() != 1)
        return fail(2, "standard output takes one icon; " + path + " has "
                           + std::to_string(icons->size())
                           + " (choose one with --icon or --group)");
    std::optional<OutputDirectory> dir;
    if (command.output != Output::None && !toStandardOutput
        && !(dir = OutputDirectory::open(outputDir, error)))
        return fail(1, error);
    FileSink sink(std::move(dir));

    int status = 0;
    size_t lines = 0;
    std::string listing;
    for (const size_t k : *icons) {
        auto images = file->images(k);
        const std::string number = std::to_string(k + 1);
        const std::string group = groupField(file->groupName(k));
        if (command.listing == Listing::Icons) {
            listing += number + "\t" + group + "\t" + imageField(images.chosen(kLargeSize)) + "\t"
                       + imageField(images.chosen(kSmallSize)) + "\n";
            ++lines;
        } else {
            lines += images.entries().size();
            listing += imageLines(number, group, images, kLargeSize, kSmallSize);
        }

        std::vector<NamedFile> files;
        if (command.output == Output::Ico) {
            if (auto ico = groupIconFile(*file, images, number, error))
                files.push_back(std::move(*ico));
            else
                status = fail(1, path + ": " + error);
        } else if (command.output == Output::PngAll) {
            std::vector<size_t> failed;
            files = imagePngFiles(images, number, failed);
            for (size_t position : failed)
                status = fail(1, path + ": image " + std::to_string(position) + " of icon " + number
                                     + " cannot be decoded");
            if (toStandardOutput && files.size() + failed.size() != 1)
                return fail(2, "standard output takes one image; icon " + number + " of " + path
                                   + " has " + std::to_string(files.size() + failed.size()));
        } else if (command.output == Output::Png) {
            for (const int size : {kLargeSize, kSmallSize}) {
                auto png = shownPng(number, size, images);
                if (!png)
                    return fail(1, "cannot encode " + number + "-" + std::to_string(size) + ".png");
                files.push_back(std::move(*png));
            }
        }
        for (const NamedFile& f : files)
            if (!sink.put(f, error))
                return fail(1, error);
    }
    if (!sink.commit(error))
        return fail(1, error);
    if (!toStandardOutput) {
        if (command.files.size() > 1)
            out += escapeField(path) + ":\n";
        out += std::to_string(lines) + "\n" + listing;
    }
    return status;
}

} // namespace

// The whole run: the command line read, each file done, the status of the worst outcome.
int runExtract(int argc, char** argv)
{
    std::string error;
    const auto command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!command)
        return fail(2, error + " (see --help)");
    if (command->help)
        return writeStandardOutput(kExtractHelp, error) ? 0 : fail(1, error);
    if (command->version)
        return writeStandardOutput(std::string(kProgram) + " " + GLYPH_VERSION + "\n", error)
                   ? 0
                   : fail(1, error);

    if (command->thumbnailSize) {
        std::string whyNot;
        const auto file = IconFile::open(command->files[0].c_str(), &whyNot);
        if (!file)
            return fail(1, "cannot read " + command->files[0] + ": " + whyNot);
        return writeThumbnail(*file, *command);
    }

    // Several FILEs write into DIR/1, DIR/2, ...: DIR is made first.
    const bool several = command->files.size() > 1;
    if (several && command->output != Output::None
        && !OutputDirectory::open(command->outputDir, error))
        return fail(1, error);
    int status = 0;
    std::string out;
    for (size_t i = 0; i < command->files.size(); ++i) {
        const std::string dir =
            several ? command->outputDir + "/" + std::to_string(i + 1) : command->outputDir;
        status = std::max(status, runFile(*command, command->files[i], dir, out));
    }
    if (command->toStandardOutput())
        return status;
    if (!writeStandardOutput(out, error))
        return fail(1, error);
    return status;
}

} // namespace glyph

int main(int argc, char** argv)
{
    return glyph::runExtract(argc, argv);
}
