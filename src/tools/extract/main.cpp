// glyphbrowser-extract: lists the icons of files as Glyphbrowser shows them and writes them out:
// as icon files exactly as stored, as PNG files of every image or of the shown ones, or as a
// file's thumbnail. Links no Qt, so that it starts in milliseconds. Everything it prints or
// writes goes out as it is made: no listing or output file is gathered whole in memory.

#include "core/PngOutput.h"
#include "tools/extract/CommandLine.h"
#include "tools/extract/IconExport.h"
#include "tools/extract/IconListing.h"
#include "tools/extract/OrderedListing.h"
#include "tools/extract/OutputDirectory.h"
#include "tools/extract/ParallelFiles.h"
#include "tools/extract/StandardStreams.h"
#include "tools/extract/Thumbnail.h"
#include "tools/extract/ThumbnailOutput.h"
#include "tools/extract/TreeFiles.h"

#include "core/GroupIconFile.h"
#include "core/IconFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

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

// What a file that changed under the tool is told apart by.
std::string changedWhileRead(const std::string& path, const IconFile& file)
{
    return "cannot read " + path + ": it changed while it was read ("
           + std::strerror(file.readError()) + ")";
}

// Said once per file whose budget refused some of the work asked for.
std::string overBudget(const std::string& path, const IconFile& file)
{
    return path
           + ": reading all of it would cost more work than a file of its size may (a budget "
             "of "
           + std::to_string(file.work().budget / 1'000'000)
           + " million units); what lies past the budget is left out";
}

// --thumbnail: the first icon as one PNG file, and no listing.
int writeThumbnail(const IconFile& file, const ExtractCommand& command)
{
    const std::string& path = command.files[0];
    const auto thumbnail = renderThumbnail(file, *command.thumbnailSize);
    if (file.readFailed())
        return fail(1, changedWhileRead(path, file));
    if (!thumbnail) {
        if (file.work().refused > 0)
            return fail(1, overBudget(path, file));
        return fail(1, path + " holds no icon to show");
    }
    const auto png = encodePng(*thumbnail, file.meter().get());
    if (!png)
        return fail(1, file.work().refused > 0 ? overBudget(path, file)
                                               : "cannot encode the thumbnail of " + path);
    std::string error;
    if (!writeThumbnailFile(command.thumbnailOutput, *png, error))
        return fail(1, error);
    return 0;
}

// Where one FILE's output files go: a folder, or standard output for the one file (which then
// carries nothing else: no listing is written).
class FileSink {
public:
    explicit FileSink(std::optional<OutputDirectory> dir) : dir_(std::move(dir)) {}

    bool put(const std::string& name, const OutputDirectory::Producer& produce, std::string& error)
    {
        if (dir_)
            return dir_->stage(name, produce, error);
        if (written_) { // the command checks that one file is asked for; never two on one stream
            error = "standard output takes one file";
            return false;
        }
        written_ = true;
        FileWriter writer(STDOUT_FILENO);
        std::string why;
        const bool produced = produce(writer, why) && writer.flush();
        if (writer.error() != 0)
            error = systemError("cannot write to standard output", writer.error());
        else if (!produced)
            error = why;
        return produced && writer.error() == 0;
    }
    bool put(const NamedFile& file, std::string& error)
    {
        return put(
            file.name, [&](FileWriter& writer, std::string&) { return writer.write(file.bytes); },
            error);
    }
    bool commit(std::string& error) { return !dir_ || dir_->commit(error); }
    void discard()
    {
        if (dir_)
            dir_->discard();
    }
    // A mark before an icon's files, and taking back what was put since (the icon left out).
    size_t mark() const { return dir_ ? dir_->stagedCount() : 0; }
    void discardFrom(size_t mark)
    {
        if (dir_)
            dir_->discardFrom(mark);
    }

private:
    std::optional<OutputDirectory> dir_;
    bool written_ = false;
};

// The icons the command selects in `file` (indexes from 0), or nullopt after reporting why not.
// For --group, `matched` gets the name the group was found by. With -r a file without the icon
// asked for simply has none selected.
std::optional<std::vector<size_t>> selectIcons(const IconFile& file, const ExtractCommand& command,
                                               const std::string& path, std::string& matched)
{
    const size_t count = file.iconCount();
    if (command.icon) {
        if (*command.icon > count && command.recursive)
            return std::vector<size_t>{};
        if (*command.icon > count) {
            fail(2, path + " has " + std::to_string(count) + " icons: there is no icon "
                        + std::to_string(*command.icon));
            return std::nullopt;
        }
        return std::vector<size_t>{*command.icon - 1};
    }
    if (command.group) {
        for (size_t k = 0; k < count; ++k)
            if (groupField(file.groupName(k)) == *command.group) {
                matched = *command.group;
                return std::vector<size_t>{k};
            }
        if (command.recursive)
            return std::vector<size_t>{};
        fail(2, path + " has no group " + *command.group);
        return std::nullopt;
    }
    std::vector<size_t> all(count);
    for (size_t k = 0; k < count; ++k)
        all[k] = k;
    return all;
}

// Opens the folder one FILE's output files go into, once the file has been read; nullopt with
// `error` set when it cannot.
using DirectoryOpener = std::function<std::optional<OutputDirectory>(std::string& error)>;

// What became of one icon's output files.
enum class Written {
    Done,    // written, or failed in a way already reported (the run goes on)
    LeftOut, // past the file's work budget: not written, counted
    Fatal,   // the file's outputs cannot go on (reported; its staged files are removed)
};

// One FILE's run: its listing written as it is made, its output files written as they are made.
class FileRun {
public:
    FileRun(const ExtractCommand& command, const std::string& path, const IconFile& file,
            std::optional<OutputDirectory> dir, ListingStream& out)
        : command_(command), path_(path), file_(file), sink_(std::move(dir)), out_(out)
    {
    }

    // The count line (and with several FILEs or -r the file's own line before it). Every icon's
    // line is written whatever its images cost, so that it is paid first; --images pays for each
    // group's lines as it counts them.
    void listHeader(const std::vector<size_t>& icons)
    {
        if (command_.files.size() > 1 || command_.recursive)
            out_.write(escapeField(path_) + ":\n");
        size_t lines = icons.size();
        if (command_.listing == Listing::Icons) {
            file_.meter()->charge(Work::LineListed, lines);
        } else {
            lineCounts_ = imageLineCounts(icons);
            lines = 0;
            for (const uint16_t n : lineCounts_)
                lines += n;
        }
        out_.write(std::to_string(lines) + "\n");
    }

    // The lines of the `selected`-th icon listed, icon `k` of the file.
    void listIcon(size_t selected, size_t k, IconImages& images, const std::string& group)
    {
        const std::string number = std::to_string(k + 1);
        if (command_.listing == Listing::Icons) {
            out_.write(number + "\t" + group + "\t" + imageField(images.chosen(kLargeSize)) + "\t"
                       + imageField(images.chosen(kSmallSize)) + "\n");
            return;
        }
        if (lineCounts_[selected] == 0)
            return;
        const auto large = images.chosen(kLargeSize), small = images.chosen(kSmallSize);
        for (size_t i = 0; i < lineCounts_[selected]; ++i)
            out_.write(i < images.entries().size()
                           ? imageLine(number, group, images, i, large, small)
                           : unreadImageLine(number, group, i + 1));
    }

    // Icon `k`'s output files. `refusedBefore` is the meter's count of refusals before the icon's
    // work began: its shown and every image need the decodes its listing made too.
    Written writeFiles(size_t k, IconImages& images, uint64_t refusedBefore)
    {
        const std::string number = std::to_string(k + 1);
        switch (command_.output) {
        case Output::Ico:
            return writeIconFile(number, images);
        case Output::PngAll:
            return writeEveryImage(number, images, refusedBefore);
        case Output::Png:
            return writeShownImages(number, images, refusedBefore);
        case Output::None:
            break;
        }
        return Written::Done;
    }

    // Commits the files written, or removes them all when the file could not be read whole.
    // The exit status of the file.
    int finish(size_t leftOut)
    {
        if (file_.readFailed()) {
            sink_.discard();
            return fail(1, changedWhileRead(path_, file_));
        }
        if (!sink_.commit(error_))
            return fail(1, error_);
        if (file_.work().refused > 0 || leftOut > 0)
            status_ = fail(1, overBudget(path_, file_)
                                  + (leftOut > 0 ? "; the files of " + std::to_string(leftOut)
                                                       + (leftOut == 1 ? " icon is" : " icons are")
                                                       + " not written"
                                                 : ""));
        return status_;
    }

    // The status so far, for a file whose outputs stopped (Written::Fatal).
    int status() const { return status_; }

private:
    // --images: how many lines each selected icon lists (its directory's entries), the lines
    // paid for as they are counted, so that what the first line promises is what the file's
    // budget pays for; an icon whose lines cannot be paid for lists none.
    std::vector<uint16_t> imageLineCounts(const std::vector<size_t>& icons) const
    {
        std::vector<uint16_t> counts;
        counts.reserve(icons.size());
        for (const size_t k : icons) {
            const size_t entries = file_.images(k).entries().size();
            counts.push_back(file_.meter()->charge(Work::LineListed, entries) ? uint16_t(entries)
                                                                              : 0);
        }
        return counts;
    }

    // Gives up on the file's outputs: removes what is staged and reports why.
    Written fatal(const std::string& error)
    {
        sink_.discard();
        status_ = fail(1, file_.readFailed() ? changedWhileRead(path_, file_) : error);
        return Written::Fatal;
    }

    // --ico: the group as stored, its directory and then its images' bytes copied in blocks.
    Written writeIconFile(const std::string& number, IconImages& images)
    {
        const uint64_t refusedBefore = file_.work().refused;
        const GroupIconFile ico(file_, images);
        const std::string name =
            number + (file_.iconKind() == glyph::IconKind::Icons ? ".ico" : ".cur");
        if (images.overBudget() || ico.overBudget() || !file_.meter()->charge(Work::FileWritten, 1))
            return Written::LeftOut;
        if (ico.problem() != GroupIconFile::Problem::None) {
            status_ = fail(1, path_ + ": icon " + number
                                  + (ico.problem() == GroupIconFile::Problem::NoImage
                                         ? " has no image to write"
                                         : " is too large for an icon file (4 GiB)"));
            return Written::Done;
        }
        const auto copy = [&](FileWriter& writer, std::string& why) {
            switch (ico.write([&](std::string_view bytes) { return writer.write(bytes); })) {
            case GroupIconFile::Copy::Done:
                return true;
            case GroupIconFile::Copy::WriterRefused:
                break;
            case GroupIconFile::Copy::ReadFailed:
                why = "cannot read the images of " + name + ": the file changed while it was read";
                break;
            case GroupIconFile::Copy::OverBudget:
                why = "the images of " + name
                      + " cost more than the work budget of the file has left; not written";
                break;
            }
            return false;
        };
        if (sink_.put(name, copy, error_))
            return Written::Done;
        // A copy that ran past the budget leaves that icon out (its staged file is gone); on
        // standard output it has already written part of the file.
        if (file_.work().refused != refusedBefore && !file_.readFailed()
            && !command_.toStandardOutput())
            return Written::LeftOut;
        return fatal(error_);
    }

    // --png-all: every image at its own size.
    Written writeEveryImage(const std::string& number, IconImages& images, uint64_t refusedBefore)
    {
        if (command_.toStandardOutput() && images.entries().size() != 1) {
            status_ = fail(2, "standard output takes one image; icon " + number + " of " + path_
                                  + " has " + std::to_string(images.entries().size()));
            return Written::Fatal;
        }
        bool leftOut = false;
        const auto put = [&](const NamedFile& png) {
            if (!file_.meter()->charge(Work::FileWritten, 1)) {
                leftOut = true;
                return true;
            }
            return sink_.put(png, error_);
        };
        std::vector<FailedImage> failed;
        const size_t mark = sink_.mark();
        if (!writeImagePngs(images, number, file_.meter().get(), put, failed))
            return fatal(error_);
        // Images past the budget read as not decoding: the icon is left out, not reported, and
        // none of its files is written.
        if (leftOut || file_.work().refused != refusedBefore) {
            sink_.discardFrom(mark);
            return Written::LeftOut;
        }
        for (const FailedImage& image : failed)
            status_ =
                fail(1, path_ + ": image " + std::to_string(image.position) + " of icon " + number
                            + " cannot be decoded (" + std::string(faultCode(image.fault)) + ": "
                            + std::string(faultText(image.fault)) + ")");
        return Written::Done;
    }

    // --png: the shown images at both sizes, both written or neither.
    Written writeShownImages(const std::string& number, IconImages& images, uint64_t refusedBefore)
    {
        std::vector<std::pair<std::string, std::optional<std::string>>> pngs;
        for (const int size : {kLargeSize, kSmallSize})
            pngs.emplace_back(number + "-" + std::to_string(size) + ".png",
                              encodePng(*images.render(size).image, file_.meter().get()));
        if (file_.work().refused != refusedBefore
            || !file_.meter()->charge(Work::FileWritten, pngs.size()))
            return Written::LeftOut;
        for (const auto& [name, png] : pngs) {
            if (!png)
                status_ = fail(1, path_ + ": cannot encode " + name);
            else if (!sink_.put(NamedFile{name, *png}, error_))
                return fatal(error_);
        }
        return Written::Done;
    }

    const ExtractCommand& command_;
    const std::string& path_;
    const IconFile& file_;
    FileSink sink_;
    ListingStream& out_;
    std::vector<uint16_t> lineCounts_; // --images: the lines of each selected icon
    std::string error_;
    int status_ = 0;
};

// One FILE: its listing written to `out` as it is made, its files written (into the folder
// `openDir` gives, when output files are asked for). The exit status for it.
int runFile(const ExtractCommand& command, const std::string& path, const DirectoryOpener& openDir,
            ListingStream& out)
{
    std::string whyNot, error;
    const glyph::IconKind kind =
        command.cursors ? glyph::IconKind::Cursors : glyph::IconKind::Icons;
    const auto file = IconFile::open(path.c_str(), &whyNot, kind);
    if (!file)
        return fail(1, "cannot read " + path + ": " + whyNot);
    std::string matchedGroup;
    const auto icons = selectIcons(*file, command, path, matchedGroup);
    if (!icons)
        return 2;
    // -r leaves out the files that hold none of the icons asked for, unless --all lists them.
    if (command.recursive && icons->empty() && !command.all)
        return 0;

    const bool toStandardOutput = command.toStandardOutput();
    if (toStandardOutput && icons->size() != 1)
        return fail(2, "standard output takes one icon; " + path + " has "
                           + std::to_string(icons->size())
                           + " (choose one with --icon or --group)");
    std::optional<OutputDirectory> dir;
    const bool writes = command.output != Output::None && !toStandardOutput
                        && !(command.recursive && icons->empty());
    if (writes && !(dir = openDir(error)))
        return fail(1, error);

    // Standard output carries either the listing or the one output file.
    FileRun run(command, path, *file, std::move(dir), out);
    if (!toStandardOutput)
        run.listHeader(*icons);
    size_t leftOut = 0;
    for (size_t selected = 0; selected < icons->size(); ++selected) {
        const size_t k = (*icons)[selected];
        const uint64_t refusedBefore = file->work().refused;
        auto images = file->images(k);
        if (!toStandardOutput)
            run.listIcon(selected, k, images,
                         matchedGroup.empty() ? groupField(file->groupName(k)) : matchedGroup);
        switch (run.writeFiles(k, images, refusedBefore)) {
        case Written::Done:
            break;
        case Written::LeftOut:
            ++leftOut;
            break;
        case Written::Fatal:
            return run.status();
        }
    }
    return run.finish(leftOut);
}

// -r: every file under each DIR, read on every processor, listed in the order of their paths.
// The output files of the file at DIR/PATH go into the folder OUT/PATH (OUT/N/PATH with several
// DIRs, N from 1), each folder on the way created and never reached through a symbolic link.
int runRecursive(const ExtractCommand& command, const std::optional<OutputDirectory>& top)
{
    int status = 0;
    const std::vector<TreeFile> files = collectTreeFiles(command.files, status);
    const bool several = command.files.size() > 1;
    StandardOutput out;
    OrderedListing listing(out, files.size());
    std::vector<int> statuses(files.size(), 0);
    std::atomic<bool> stop{false};
    runInParallel(
        files.size(),
        [&](size_t i) {
            const TreeFile& file = files[i];
            const DirectoryOpener openDir = [&](std::string& why) {
                const std::string below = several ? std::to_string(file.root + 1) + "/" : "";
                return top->descendant(below + file.relative, why);
            };
            OrderedListing::Stream stream = listing.stream(i);
            statuses[i] = runFile(command, file.path, openDir, stream);
            listing.finish(i);
            if (listing.failed())
                stop = true;
        },
        stop);
    for (const int fileStatus : statuses)
        status = std::max(status, fileStatus);
    std::string error;
    if (!out.close(error))
        return fail(1, error);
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

    // The output folder; with several FILEs, the files of the N-th go into DIR/N.
    std::optional<OutputDirectory> top;
    if (command->output != Output::None && !command->toStandardOutput()
        && !(top = OutputDirectory::open(command->outputDir, error)))
        return fail(1, error);
    if (command->recursive)
        return runRecursive(*command, top);
    const bool several = command->files.size() > 1;
    int status = 0;
    StandardOutput out;
    for (size_t i = 0; i < command->files.size(); ++i) {
        const DirectoryOpener openDir = [&](std::string& why) -> std::optional<OutputDirectory> {
            if (several)
                return top->subdirectory(std::to_string(i + 1), why);
            return std::move(top);
        };
        status = std::max(status, runFile(*command, command->files[i], openDir, out));
        if (out.failed())
            break;
    }
    if (!out.close(error))
        return fail(1, error);
    return status;
}

} // namespace glyph

int main(int argc, char** argv)
{
    return glyph::runExtract(argc, argv);
}
