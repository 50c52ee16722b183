#pragma once
// The icons of one file, for the shell functions, the command-line tool and a thumbnailer: the
// groups in stored order with their names, and each group's images, probed from their own
// headers and decoded only when one is chosen.

#include "platform/shell/formats/ByteSource.h"
#include "platform/shell/formats/IconResources.h"
#include "platform/shell/formats/ImageProbe.h"

#include <QImage>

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
    QImage image;                      // size x size, Format_ARGB32
    std::optional<ChosenImage> source; // nullopt: no image decodes, `image` is blank
};

// The images of one icon. Decoded images are kept, so that rendering a second size from the same
// image decodes it once.
class IconImages {
public:
    IconImages(const ByteSource& source, std::vector<std::optional<ByteRange>> images);

    // The image render() shows at `size`: the first choice that decodes (see ImageChoice.h).
    std::optional<ChosenImage> chosen(int size);
    RenderedIcon render(int size);

private:
    // A decoded image, and its premultiplied form once it had to be scaled.
    struct Decoded {
        QImage argb; // null: tried, does not decode
        QImage premultiplied;
    };
    Decoded* decoded(size_t index);

    const ByteSource& source_;
    std::vector<std::optional<ByteRange>> ranges_;
    std::vector<std::optional<ImageInfo>> infos_;
    std::map<size_t, Decoded> decoded_;
};

class IconFile {
public:
    // nullptr when the file cannot be read (missing, unreadable, not a regular file), with the
    // reason in `whyNot`. A readable file without icons opens with iconCount() 0.
    static std::unique_ptr<IconFile> open(const char* path, std::string* whyNot = nullptr);
    static std::unique_ptr<IconFile> fromSource(std::unique_ptr<ByteSource> source);

    IconFile(const IconFile&) = delete;
    IconFile& operator=(const IconFile&) = delete;

    ContainerKind kind() const { return resources_.kind(); }
    size_t iconCount() const { return resources_.groupCount(); }
    GroupName groupName(size_t icon) const { return resources_.groupName(icon); }
    IconImages images(size_t icon) const;

private:
    explicit IconFile(std::unique_ptr<ByteSource> source);

    std::unique_ptr<ByteSource> source_;
    IconResources resources_;
};

} // namespace glyph
