#pragma once
// The icons of one file, for the shell functions, the command-line tool and a thumbnailer: the
// groups in stored order with their names, and each group's images, probed from their own
// headers and decoded only when one is chosen.

#include "core/ByteSource.h"
#include "core/IconResources.h"
#include "core/ImageProbe.h"
#include "core/ImageStore.h"
#include "core/WorkMeter.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace glyph {

// The image shown for a size: its 1-based position in the group's directory and its own
// dimensions and depth.
struct ChosenImage {
    int position = 0;
    int width = 0;
    int height = 0;
    int bpp = 0;
    bool operator==(const ChosenImage&) const = default;
};

struct RenderedIcon {
    SharedPixels image;                // size x size, straight alpha; never null
    std::optional<ChosenImage> source; // nullopt: no image could be shown, `image` is blank
};

// The images of one icon. A group's directory is read and its images probed once per file, and
// groups that share a directory share this state; decoding and rendering go through the file's
// ImageStore, so that an image named by many entries or groups is decoded once.
class IconImages {
public:
    struct Group {
        std::vector<IconDirectoryEntry> entries;
        std::vector<std::optional<ImageInfo>> infos;
        std::map<int, std::optional<size_t>> choices; // by wanted size: the index shown
        bool overBudget = false; // its directory could not be read for want of budget
    };
    IconImages(ImageStore& store, std::shared_ptr<Group> group);

    // The image render() shows at `size`: the first choice that decodes (see ImageChoice.h).
    std::optional<ChosenImage> chosen(int size);
    RenderedIcon render(int size);

    // The entries of the group's directory, in order, and what each image's header says
    // (nullopt: missing or not an image that can be decoded).
    const std::vector<IconDirectoryEntry>& entries() const { return group_->entries; }
    // Whether the file's work budget could not pay for reading the group's directory (it then
    // lists no entries).
    bool overBudget() const { return group_->overBudget; }
    const std::optional<ImageInfo>& info(size_t index) const { return group_->infos[index]; }
    // Image `index` at its own size, straight alpha; null when it does not decode (or the file's
    // work budget cannot pay for it).
    SharedPixels pixels(size_t index);
    // Why image `index` cannot be shown, as far as is known without decoding it (see
    // ImageStore::fault): nothing when nothing was found wrong. Once pixels(index) or a choice
    // has tried its decode, also what the decoder found.
    ImageFault fault(size_t index);
    // The largest image that decodes (see rankLargestFirst); nullopt when none does, or the
    // file's work budget cannot pay for choosing it.
    std::optional<size_t> largest();

private:
    std::optional<size_t> choice(int size);

    ImageStore* store_;
    std::shared_ptr<Group> group_;
};

// The icons of one file. Everything read, decoded and rendered from it is charged to its work
// meter (see WorkMeter.h), whose budget follows the file's size: past it, icons are blank slots
// (render() gives no source), names are given as nothing and images as not decoding, and the
// count of icons stays as it was.
class IconFile {
public:
    // nullptr when the file cannot be read (missing, unreadable, not a regular file), with the
    // reason in `whyNot`. A readable file without icons opens with iconCount() 0.
    // `kind` chooses the groups read: icons (as the window shows them) or cursors.
    // `meter`: the meter to charge, shared with earlier uses of the same file; nullptr gives the
    // file a meter of its own with the budget of its size.
    static std::unique_ptr<IconFile> open(const char* path, std::string* whyNot = nullptr,
                                          IconKind kind = IconKind::Icons,
                                          std::shared_ptr<WorkMeter> meter = nullptr);
    static std::unique_ptr<IconFile> fromSource(std::unique_ptr<ByteSource> source,
                                                IconKind kind = IconKind::Icons,
                                                std::shared_ptr<WorkMeter> meter = nullptr);

    IconFile(const IconFile&) = delete;
    IconFile& operator=(const IconFile&) = delete;

    ContainerKind kind() const { return resources_.kind(); }
    IconKind iconKind() const { return resources_.iconKind(); }
    size_t iconCount() const { return resources_.groupCount(); }
    GroupName groupName(size_t icon) const { return resources_.groupName(icon); }
    // The images of icon `icon`. What it returns keeps a reference to this file's ImageStore and,
    // through it, to the file's byte source (both owned here): it must not outlive this IconFile.
    // The pixels it hands out (SharedPixels) are shared copies and may outlive both.
    IconImages images(size_t icon) const;

    // The stored bytes of `range` (an entry's image); nullopt when they cannot be read (or the
    // meter cannot pay for reading them).
    std::optional<std::vector<uint8_t>> bytes(ByteRange range) const
    {
        return source_->readBytes(range.offset, range.length);
    }
    // The bytes of `range` handed to `sink` in blocks of at most kCopyBlock bytes, each copied
    // (and charged, cached or not) and read as it goes. False as soon as the meter refuses a
    // block, a read fails (see readFailed()) or `sink` returns false; true once every byte went
    // to `sink`.
    template <class Sink> bool copyBytes(ByteRange range, Sink&& sink) const
    {
        std::vector<uint8_t> block(size_t(std::min(range.length, kCopyBlock)));
        for (uint64_t done = 0; done < range.length;) {
            const auto part =
                std::span(block).first(size_t(std::min(range.length - done, kCopyBlock)));
            if (!source_->charge(Work::ByteCopied, part.size())
                || !source_->read(range.offset + done, part)
                || !sink(std::span<const uint8_t>(part)))
                return false;
            done += part.size();
        }
        return true;
    }
    static constexpr uint64_t kCopyBlock = 64 * 1024;

    // What this file has cost so far, and its budget.
    const WorkFigures& work() const { return meter_->figures(); }
    // Whether the meter could still pay for copying `bytes` out of the file, and for reading
    // them (charges nothing).
    bool affordsCopying(uint64_t bytes) const
    {
        return meter_->affords({{Work::ByteCopied, bytes}, {Work::ByteRead, bytes}});
    }
    const std::shared_ptr<WorkMeter>& meter() const { return meter_; }

    // Whether a read of the file failed although its bytes lay inside the size it had when
    // opened: it shrank or could no longer be read while it was read, so that what was read of
    // it may not be whole. `readError()` is the error (an errno value).
    bool readFailed() const { return source_->readFailed(); }
    int readError() const { return source_->readError(); }

private:
    IconFile(std::unique_ptr<ByteSource> source, IconKind kind, std::shared_ptr<WorkMeter> meter);
    std::shared_ptr<IconImages::Group> overBudgetGroup() const;

    std::shared_ptr<WorkMeter> meter_;
    std::unique_ptr<ByteSource> source_;
    IconResources resources_;
    std::unique_ptr<ImageStore> store_;
    // The groups read last, by the range of their directory (nullopt: the icon file's one icon),
    // most recent first: consecutive groups that share a directory read and probe it once.
    mutable std::list<std::pair<std::optional<ByteRange>, std::shared_ptr<IconImages::Group>>>
        groups_;
};

} // namespace glyph
