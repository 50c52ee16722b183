// glyphbrowser-extract: lists the icons of a file as Glyphbrowser shows them and optionally writes
// them as PNG files, or writes the file's thumbnail. Runs without a Qt application object, so that
// it starts in milliseconds.

#include "tools/extract/CommandLine.h"
#include "tools/extract/IconListing.h"
#include "tools/extract/PngOutput.h"
#include "tools/extract/QuietStderr.h"
#include "tools/extract/Thumbnail.h"

#include "platform/shell/IconFile.h"

#include <QtGlobal>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kProgram = "glyphbrowser-extract";
constexpr int kLargeSize = 32;
constexpr int kSmallSize = 16;

int fail(int status, const std::string& message)
{
    QuietStderr::print(std::string(kProgram) + ": " + message);
    return status;
}

// Qt's image readers warn about damaged images; an undecodable image is already shown as "-", so
// only serious messages are passed on.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg)
        QuietStderr::print(std::string(kProgram) + ": " + message.toStdString());
}

// --thumbnail: the first icon as one PNG file, and no listing.
int writeThumbnail(const glyph::IconFile& file, const ExtractCommand& command)
{
    const auto thumbnail = renderThumbnail(file, *command.thumbnailSize);
    if (!thumbnail)
        return fail(1, command.file + " holds no icon to show");
    std::string error;
    if (!writePngAtomically(*thumbnail, command.output, error))
        return fail(1, error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QuietStderr quiet;
    qInstallMessageHandler(quietMessages);
    std::string error;
    const auto command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!command)
        return fail(2, error + " (see --help)");
    if (command->help) {
        std::fputs(kExtractHelp, stdout);
        return 0;
    }

    std::string whyNot;
    const auto file = glyph::IconFile::open(command->file.c_str(), &whyNot);
    if (!file)
        return fail(1, "cannot read " + command->file + ": " + whyNot);
    if (command->thumbnailSize)
        return writeThumbnail(*file, *command);
    if (command->pngDir && !ensureDirectory(*command->pngDir, error))
        return fail(1, error);

    std::string out = std::to_string(file->iconCount()) + "\n";
    for (size_t k = 0; k < file->iconCount(); ++k) {
        auto images = file->images(k);
        const glyph::RenderedIcon large = images.render(kLargeSize);
        const glyph::RenderedIcon small = images.render(kSmallSize);
        const std::string number = std::to_string(k + 1);
        out += number + "\t" + groupField(file->groupName(k)) + "\t" + imageField(large.source) +
               "\t" + imageField(small.source) + "\n";
        if (command->pngDir) {
            const std::string stem = *command->pngDir + "/" + number;
            if (!writePng(large.image, stem + "-32.png", error) ||
                !writePng(small.image, stem + "-16.png", error))
                return fail(1, error);
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
