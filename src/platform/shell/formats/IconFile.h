#pragma once
// The icons of one file, for the shell functions, the command-line tool and a thumbnailer: the
// groups in stored order with their names, and each group's images, probed from their own
// headers and decoded only when one is chosen.

#include "platform/shell/formats/ByteSource.h"
#include "platform/shell/formats/IconResources.h"
#include "platform/shell/formats/ImageProbe.h"
#include "platform/shell/formats/ImageStore.h"

#include <list>
#include <map>
#include <memory>
#include <optional>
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
    std::optional<ChosenImage> source; // nullopt: no image decodes, `image` is blank
};

// The images of one icon. A group's directory is read and its images probed once per file, and
// groups that share a directory share this state; decoding and rendering go through the file's
// ImageStore, so that an image named by many entries or groups is decoded once.
class IconImages {
public:
    struct Group {
        std::vector<DirectoryEntry> entries;
        std::vector<std::optional<ImageInfo>> infos;
        std::map<int, std::optional<size_t>> choices; // by wanted size: the index shown
    };
    IconImages(ImageStore& store, std::shared_ptr<Group> group);

    // The image render() shows at `size`: the first choice that decodes (see ImageChoice.h).
    std::optional<ChosenImage> chosen(int size);
    RenderedIcon render(int size);

    // The entries of the group's directory, in order, and what each image's header says
    // (nullopt: missing or not an image that can be decoded).
    const std::vector<DirectoryEntry>& entries() const { return group_->entries; }
    const std::optional<ImageInfo>& info(size_t index) const { return group_->infos[index]; }
    // Image `index` at its own size, straight alpha; null when it does not decode (or the file's
    // pixel budget is spent).
    SharedPixels pixels(size_t index);

private:
    std::optional<size_t> choice(int size);

    ImageStore* store_;
    std::shared_ptr<Group> group_;
};

class IconFile {
public:
    // nullptr when the file cannot be read (missing, unreadable, not a regular file), with the
    // reason in `whyNot`. A readable file without icons opens with iconCount() 0.
    // `kind` chooses the groups read: icons (as the window shows them) or cursors.
    static std::unique_ptr<IconFile> open(const char* path, std::string* whyNot = nullptr,
                                          IconKind kind = IconKind::Icons);
    static std::unique_ptr<IconFile> fromSource(std::unique_ptr<ByteSource> source,
                                                IconKind kind = IconKind::Icons);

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

    // The stored bytes of `range` (an entry's image); nullopt when they cannot be read.
    std::optional<std::vector<uint8_t>> bytes(ByteRange range) const
    {
        return source_->readBytes(range.offset, range.length);
    }

    // What extracting from this file has cost so far: images probed and decoded, bytes read.
    ExtractionWork work() const;

private:
    IconFile(std::unique_ptr<ByteSource> source, IconKind kind);

    std::unique_ptr<ByteSource> source_;
    IconResources resources_;
    std::unique_ptr<ImageStore> store_;
    // The groups read last, by the range of their directory (nullopt: the icon file's one icon),
    // most recent first: consecutive groups that share a directory read and probe it once.
    mutable std::list<std::pair<std::optional<ByteRange>, std::shared_ptr<IconImages::Group>>>
        groups_;
};

} // namespace glyph
