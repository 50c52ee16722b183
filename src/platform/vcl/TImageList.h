#pragma once
// An image list: its own copies of colour images (32-bit ARGB) and their masks, all at the list's
// size.

#include "platform/vcl/PixmapCacheEntries.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <functional>
#include <vector>

class TIcon;
class TBitmap;

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* parent = nullptr, int width = 16, int height = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return int(images_.size()); }

    // Removes every image, their pixmaps and the source of sharper images.
    void Clear();
    // Adds a copy of the icon's image, scaled to the list's size; an empty icon adds a blank
    // (fully transparent) image. Returns the new image's position.
    int AddIcon(const TIcon& icon);

    // The stored colour image (ARGB32, not premultiplied) and its mask (Format_Mono,
    // 1 = transparent). Null images for an index out of range.
    QImage image(int index) const;
    QImage mask(int index) const;
    // What a view draws: the colour image with its alpha, composited over the view's background
    // as GetBitmap composites it over white. Made when an image is first drawn and kept in Qt's
    // pixmap cache until the list is cleared, so that only the images on screen have a pixmap
    // beside their colour image, and images that share their pixels (repeated or blank icons)
    // share one pixmap.
    QPixmap pixmap(int index) const;
    // The same for a screen of `ratio` device pixels per point: above 1 and with a source of
    // sharper images, the icon rendered afresh for ceil(size x ratio) pixels, its pixmap's ratio
    // set so that it covers the list's size in points; otherwise (or when the source gives
    // nothing) pixmap(index). The stored images, which the commands use, stay as they are.
    QPixmap pixmap(int index, qreal ratio) const;

    // Where the sharper images come from: image k rendered at a square size in pixels, or a null
    // image. Shared by the lists of one load; dropped by Clear().
    using Renderer = std::function<QImage(int index, int pixels)>;
    void setSharperImages(Renderer renderer);
    // The size in pixels that pixmap(index, ratio) renders for a side of `points`.
    static int pixelsFor(int points, qreal ratio);
    // How many pixmaps of this list (plain and sharper) Qt's pixmap cache holds now.
    int cachedPixmaps() const { return pixmaps_.count() + sharperPixmaps_.count(); }

    // The image composited over white (source-over), at the list's size.
    void GetBitmap(int index, TBitmap& bitmap) const;
    // Hands the icon a new icon handle made from the image and its mask.
    void GetIcon(int index, TIcon& icon) const;

    // Tests make an addition fail at a given position to exercise the callers' failure paths.
    using AddFault = std::function<void(int position)>;
    static void setAddFaultForTesting(AddFault fault);

private:
    int width_;
    int height_;
    std::vector<QImage> images_; // ARGB32; one copy of each image, shared where the pixels are
    QImage blank_;
    Renderer sharper_;
    // The pixmaps made for drawing: by the identity of an image's pixels, and by image and size
    // in pixels for the sharper ones.
    mutable glyph::PixmapCacheEntries pixmaps_;
    mutable glyph::PixmapCacheEntries sharperPixmaps_;
};
