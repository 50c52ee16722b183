#pragma once
// The icons of a loaded file rendered again, at any size, when a view needs sharper images than
// the 32 x 32 and 16 x 16 ones of the load (a screen whose device pixel ratio is above 1).
//
// The file is opened on the first request and closed again once no request has come for a
// moment, so that a view's paint (and a burst of scrolling) reads it once, while no descriptor is
// held between uses: a removable volume holding the file can still be unmounted. Each opening is
// an IconFile of its own with a work meter (see WorkMeter.h): the first opening, which paints the
// views right after the load, goes on with the meter of the load's extraction, so that the load
// and its first paint together cost one file's budget; each later opening (a later paint or
// scroll) has a budget of its own. The file is checked against the one that was loaded (device,
// inode, size, modification time, icon count); once it differs, nothing more is rendered from it
// and the views keep the load's images.

#include "core/IconFile.h"
#include "platform/shell/FileIdentity.h"

#include <QByteArray>
#include <QImage>
#include <QTimer>
#include <memory>
#include <optional>

namespace glyph {

class IconRenderer {
public:
    // For the file at `path` as it is now, holding `iconCount` icons; nullptr when it cannot be
    // examined.
    static std::unique_ptr<IconRenderer> forFile(const QByteArray& path, size_t iconCount);
    ~IconRenderer();
    IconRenderer(const IconRenderer&) = delete;
    IconRenderer& operator=(const IconRenderer&) = delete;

    // Icon `icon` fitted into a size x size square by the extraction's own choice rule and
    // scaler (Format_ARGB32, sharing the extraction's pixels); a null image when the icon is out
    // of range, the file is no longer the one loaded, or the rendering failed.
    QImage render(size_t icon, int size);

    // What the renderings have cost so far, over every opening (the first one's figures include
    // the load's extraction), and the number of openings.
    WorkFigures work() const;
    int openings() const { return openings_; }

    // How long the file stays open after the last request.
    static constexpr int kIdleCloseMs = 1000;

private:
    IconRenderer(QByteArray path, FileIdentity identity, size_t iconCount);
    IconFile* file();
    void close();

    QByteArray path_;
    FileIdentity identity_;
    size_t iconCount_;
    bool stale_ = false;
    std::unique_ptr<IconFile> file_;
    QTimer idle_;
    WorkFigures closedWork_;
    int openings_ = 0;
};

} // namespace glyph
