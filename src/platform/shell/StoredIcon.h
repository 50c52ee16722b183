#pragma once
// One icon of a file as the file holds it, read afresh for what the window gives beyond its two
// views: every image of the icon's group with what it is and why it cannot be shown, its largest
// image as a PNG file, and the group as an icon file. It goes through the same extraction core as
// glyphbrowser-extract (--images, --png-all, --ico), so that the window gives byte for byte what
// the tool writes. Failures raise the component layer's exceptions (Exceptions.h) with a message
// for the error report.

#include "core/IconFile.h"
#include "platform/shell/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace glyph {

// Which icon of which file.
struct IconLocation {
    QByteArray path; // the file system's bytes
    size_t icon = 0; // from 0, in the file's order
    // When set (the window loaded the file then), the file must still be this one: an icon read
    // from a file replaced since would not be the icon the user chose.
    std::optional<FileIdentity> loaded;
};

// One image of the icon's group, in the group's stored order.
struct StoredIconImage {
    int position = 0;                    // in the group's directory, from 1
    std::optional<ImageInfo> info;       // from the image's own header
    std::optional<uint64_t> storedBytes; // as the group stores it; nullopt when missing
    ImageFault fault;                    // why it cannot be shown; nothing when it can
    SharedPixels pixels;                 // at its own size, straight alpha; null with a fault
    bool shownLarge = false;             // the image the 32 x 32 view is drawn from
    bool shownSmall = false;             // the image the 16 x 16 view is drawn from
};

class StoredIcon {
public:
    // Opens the file for the icon; raises when the file cannot be read, is no longer the one
    // loaded, or has no such icon.
    explicit StoredIcon(IconLocation location);
    ~StoredIcon();
    StoredIcon(const StoredIcon&) = delete;
    StoredIcon& operator=(const StoredIcon&) = delete;

    const IconLocation& location() const { return location_; }
    // The group's name: its numeric ID, its stored name, or nothing for an icon file.
    GroupName groupName() const;

    // Every image of the group, each decoded. Raises when the file changed while it was read.
    // Images past the file's work budget are listed with that fault; `overBudget` tells whether
    // the budget left out the group's whole directory (no image is listed then).
    std::vector<StoredIconImage> images(bool* overBudget = nullptr);

    // The PNG file --png-all writes for the group's largest image that decodes (the largest area,
    // then the most bits per pixel, then the first). Raises when no image decodes.
    QByteArray largestImagePng();
    // The icon file --ico writes for the group: its stored images, entries and bytes as stored.
    // Raises when no image of the group is in the file or they do not fit into one icon file.
    QByteArray originalIcon();

private:
    IconImages group();
    // Raises when the file failed or changed while it was read.
    void checkRead() const;
    [[noreturn]] void overBudget() const;
    QString fileText() const;
    QString number() const; // the icon's, from 1

    IconLocation location_;
    std::unique_ptr<IconFile> file_;
};

// The file name an icon is offered under: the file's name without its extension, a hyphen, and
// the icon's number from 1 ("shell32-3"), then `suffix` ("-256x256-32.png", ".ico").
QString offeredName(const IconLocation& icon, const QString& suffix);

// The PNG file of `pixels` (straight alpha), encoded as --png-all encodes every image; raises the
// resources error when it cannot be encoded.
QByteArray pngFile(const ArgbPixels& pixels);

} // namespace glyph
