#pragma once
// A bitmap at the screen's colour depth (24 bits per pixel here). It comes into being white when
// it is given its size; a later change of size keeps the pixels that still fit and fills the rest
// with white.

#include <QImage>
#include <QString>

class TBitmap {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setWidth(int width);
    void setHeight(int height);

    // The pixels, Format_RGB888 (a null image while either side is 0).
    QImage& Canvas() { return image_; }
    const QImage& image() const { return image_; }

    // Writes an uncompressed 24-bit BMP file. Raises EFCreateError when the file cannot be
    // created, EWriteError when writing fails; an existing file is left as it was on failure.
    void SaveToFile(const QString& path) const;

private:
    void resize(int width, int height);
    int width_ = 0;
    int height_ = 0;
    QImage image_;
};
