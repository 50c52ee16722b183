/*
 * Draws a tile pattern, packs it into a program's icon at two sizes, and searches a screenshot for
 * it pixel by pixel. The icon and the expected picture come from the same function, so a match
 * needs exact colours at unscaled size.
 */
#include "tests/support/x11/ScreenPattern.h"

namespace screen_pattern {

namespace {
constexpr uint32_t kColourA = 0xFF13579B;
constexpr uint32_t kColourB = 0xFFFDB975;
constexpr uint32_t kColourC = 0xFF2BD04E;
} // namespace

fixture::Pixels pattern(int size)
{
    fixture::Pixels p = fixture::Pixels::filled(size, size, kColourA);
    // The size must be at least 8, or the tile is 0 and the divisions below fail; 32 gives 4-pixel
    // tiles.
    const int tile = size / 8;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int tx = x / tile, ty = y / tile;
            // Tile (0, 0) gets colour B, (1, 0) colour C and (0, 1) colour A, so a transposed
            // picture does not match.
            if ((tx * 3 + ty * 5) % 7 == 0)
                p.set(x, y, kColourB);
            else if (tx > ty && (tx + ty) % 3 == 1)
                p.set(x, y, kColourC);
        }
    return p;
}

QString writePatternProgram(const QString& folder)
{
    fixture::Image large, small;
    large.pixels = pattern(32);
    small.pixels = pattern(16);
    const QString file = folder + QStringLiteral("/pattern.exe");
    fixture::writeFile(file.toStdString(),
                       fixture::buildPe({fixture::Group{uint16_t(1), {large, small}}}).bytes);
    return file;
}

QImage asImage(const fixture::Pixels& pixels)
{
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixel(x, y, pixels.at(x, y) | 0xFF000000u);
    return image;
}

QPoint find(const QImage& screen, const QImage& picture)
{
    // Scans row by row and returns the topmost match. A picture larger than the screen never
    // enters the loops.
    for (int y = 0; y + picture.height() <= screen.height(); ++y)
        for (int x = 0; x + picture.width() <= screen.width(); ++x) {
            if (screen.pixel(x, y) != picture.pixel(0, 0))
                continue;
            bool all = true;
            for (int j = 0; j < picture.height() && all; ++j)
                for (int i = 0; i < picture.width() && all; ++i)
                    all = screen.pixel(x + i, y + j) == picture.pixel(i, j);
            if (all)
                return {x, y};
        }
    return {-1, -1};
}

} // namespace screen_pattern
