// glyphbrowser-extract: lists the icons of a file as Glyphbrowser shows them and optionally writes
// them as PNG files, or writes the file's thumbnail. Links no Qt, so that it starts in
// milliseconds.

#include "tools/extract/CommandLine.h"
#include "tools/extract/IconListing.h"
#include "tools/extract/OutputDirectory.h"
#include "tools/extract/PngOutput.h"
#include "tools/extract/StandardStreams.h"
#include "tools/extract/Thumbnail.h"
#include "tools/extract/ThumbnailOutput.h"

#include "platform/shell/formats/IconFile.h"

#include <string>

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
int writeThumbnail(const glyph::IconFile& file, const ExtractCommand& command)
{
    const auto thumbnail = renderThumbnail(file, *command.thumbnailSize);
    if (!thumbnail)
        return fail(1, command.file + " holds no icon to show");
    const auto png = encodePng(*thumbnail);
    if (!png)
        return fail(1, "cannot encode the thumbnail of " + command.file);
    std::string error;
    if (!writeThumbnailFile(command.output, *png, error))
        return fail(1, error);
    return 0;
}

// --png: icon `number`'s shown image at one size as DIR/NUMBER-SIZE.png, staged until every
// file is written.
bool writeIconPng(OutputDirectory& dir, const std::string& number, int size,
                  const glyph::ArgbPixels& image, std::string& error)
{
    const std::string name = number + "-" + std::to_string(size) + ".png";
    const auto png = encodePng(image);
    if (!png) {
        error = "cannot encode " + name;
        return false;
    }
    return dir.stage(name, *png, error);
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!command)
        return fail(2, error + " (see --help)");
    if (command->help)
        return writeStandardOutput(kExtractHelp, error) ? 0 : fail(1, error);

    std::string whyNot;
    const auto file = glyph::IconFile::open(command->file.c_str(), &whyNot);
    if (!file)
        return fail(1, "cannot read " + command->file + ": " + whyNot);
    if (command->thumbnailSize)
        return writeThumbnail(*file, *command);
    std::optional<OutputDirectory> pngDir;
    if (command->pngDir && !(pngDir = OutputDirectory::open(*command->pngDir, error)))
        return fail(1, error);

    std::string out = std::to_string(file->iconCount()) + "\n";
    for (size_t k = 0; k < file->iconCount(); ++k) {
        auto images = file->images(k);
        const std::string number = std::to_string(k + 1);
        // The listing needs only which images are shown; their pixels only for PNG files.
        const auto large = images.chosen(kLargeSize), small = images.chosen(kSmallSize);
        out += number + "\t" + groupField(file->groupName(k)) + "\t" + imageField(large) + "\t" +
               imageField(small) + "\n";
        if (pngDir && (!writeIconPng(*pngDir, number, kLargeSize, *images.render(kLargeSize).image, error) ||
                       !writeIconPng(*pngDir, number, kSmallSize, *images.render(kSmallSize).image, error)))
            return fail(1, error);
    }
    if (pngDir && !pngDir->commit(error))
        return fail(1, error);
    return writeStandardOutput(out, error) ? 0 : fail(1, error);
}
