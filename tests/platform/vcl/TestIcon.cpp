/*
 * Computes a test picture, puts it into an image list as an icon and saves it from there as a
 * bitmap or icon file. The pixels depend only on size and position, so the same image can be
 * computed again for comparison.
 */
#include "tests/platform/vcl/TestIcon.h"

#include "platform/shell/ShellIcons.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TIcon.h"
#include "platform/vcl/TImageList.h"

QImage TestIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const int edge = size / 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            QRgb pixel;
            if (x < edge) {
                pixel = qRgba(255, 0, 0, 0);
            } else {
                // Dividing by size - 1 brings the last column to exactly 255 and needs a size of
                // at least 2. At size 32, x = 9 gives 2295 / 31 = 74.
                const int r = x * 255 / (size - 1);
                const int g = y * 255 / (size - 1);
                const int b = (x * 37 + y * 11) % 256;
                static const int softAlpha[] = {64, 127, 128, 200};
                pixel = qRgba(r, g, b, x == edge ? softAlpha[y % 4] : 255);
            }
            image.setPixel(x, y, pixel);
        }
    }
    return image;
}

void AddTestIcon(TImageList& list, int size)
{
    TIcon source; // the list keeps its own copy; the handle goes with `source`
    source.setHandle(glyph::createIconFromImage(TestIconImage(size)));
    list.AddIcon(source);
}

void SaveTestFile(const QString& format, const QString& path)
{
    TImageList list(nullptr, 32, 32);
    AddTestIcon(list, 32);
    if (format == QLatin1String("bmp")) {
        TBitmap bitmap;
        list.GetBitmap(0, bitmap);
        bitmap.SaveToFile(path);
    } else {
        // Reached for every format except "bmp"; unless it is "ico", the icon is saved without a
        // handle.
        TIcon icon;
        if (format == QLatin1String("ico"))
            list.GetIcon(0, icon);
        icon.SaveToFile(path);
    }
}
