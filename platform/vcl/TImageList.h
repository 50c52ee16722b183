#pragma once
// An image list: its own copies of colour images (32-bit ARGB) and their masks, all at the list's
// size.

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

    void Clear();
    // Adds a copy of the icon's image, scaled to the list's size; an empty icon adds a blank
    // (fully transparent) image. Returns the new image's position.
    int AddIcon(const TIcon& icon);

    // The stored colour image (ARGB32, not premultiplied) and its mask (Format_Mono,
    // 1 = transparent). Null images for an index out of range.
    QImage Image(int index) const;
    QImage Mask(int index) const;
    // What a view draws: the colour image with its alpha, composited over the view's background
    // as GetBitmap composites it over white.
    QPixmap Pixmap(int index) const;

    // The image composited over white (source-over), at the list's size.
    void GetBitmap(int index, TBitmap& bitmap) const;
    // Hands the icon a new icon handle made from the image and its mask.
    void GetIcon(int index, TIcon& icon) const;

    // Tests make an addition fail at a given position to exercise the callers' failure paths.
    using AddFault = std::function<void(int position)>;
    static void setAddFaultForTesting(AddFault fault);


private:
    struct Entry {
        QImage colour; // ARGB32
        QPixmap shown; // the colour image, ready to draw
    };
    int width_;
    int height_;
    std::vector<Entry> images_;
};
