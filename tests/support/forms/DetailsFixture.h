#pragma once
// The file the tests of the icon as the file holds it work on: a PE file of three icons. Icon 1
// holds bitmaps of every depth (1, 4, 8, 16, 24 and 32 bits), PNGs of 64 and 256 pixels and one
// image that is no image; icon 2, a named group, a 32-bit bitmap and an 8-bit one; icon 3 only
// an image that cannot be shown. The pictures are the screen pattern (icon 2's mirrored), which
// no widget draws, so that the end-to-end tests find them on the screen.

#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/x11/ScreenPattern.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace details_fixture {

inline fixture::Image image(fixture::Pixels pixels, int bpp, bool png = false)
{
    fixture::Image i;
    i.pixels = std::move(pixels);
    i.bpp = bpp;
    i.png = png;
    return i;
}

// Black and white: a 1-bit picture.
inline fixture::Pixels twoColours(int side)
{
    fixture::Pixels p = fixture::Pixels::filled(side, side, 0xFFFFFFFF);
    for (int i = 0; i < side; ++i)
        p.set(i, i, 0xFF000000);
    return p;
}

// The pattern with its top-left quarter transparent (alpha 0) and a half-transparent stripe.
inline fixture::Pixels seeThrough(int side)
{
    fixture::Pixels p = screen_pattern::pattern(side);
    for (int y = 0; y < side / 4; ++y)
        for (int x = 0; x < side / 4; ++x)
            p.set(x, y, 0x00000000);
    for (int x = 0; x < side; ++x)
        p.set(x, side - 1, (p.at(x, side - 1) & 0x00FFFFFF) | 0x80000000);
    return p;
}

// The pattern mirrored left to right: another picture, found apart from the pattern.
inline fixture::Pixels mirrored(int side)
{
    const fixture::Pixels p = screen_pattern::pattern(side);
    fixture::Pixels m = p;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            m.set(x, y, p.at(side - 1 - x, y));
    return m;
}

inline fixture::Image junk()
{
    fixture::Image i = image(fixture::Pixels::filled(32, 32, 0xFF000000), 8);
    i.raw = std::vector<uint8_t>(80, 0x5A);
    return i;
}

inline std::vector<fixture::Image> firstIcon()
{
    // The views show image 6 (the deepest 32 x 32) and image 2 (the deepest 16 x 16); the largest
    // is image 9.
    return {image(twoColours(16), 1),
            image(screen_pattern::pattern(16), 4),
            image(screen_pattern::pattern(32), 8),
            image(screen_pattern::pattern(32), 16),
            image(screen_pattern::pattern(24), 24),
            image(screen_pattern::pattern(32), 32),
            image(seeThrough(48), 32),
            image(screen_pattern::pattern(64), 32, true),
            image(seeThrough(256), 32, true),
            junk()};
}

inline std::vector<fixture::Image> secondIcon()
{
    return {image(mirrored(32), 32), image(mirrored(16), 8)};
}

inline std::vector<fixture::Image> thirdIcon()
{
    return {junk()};
}

inline fixture::Built build()
{
    return fixture::buildPe({fixture::Group{uint16_t(1), firstIcon()},
                             fixture::Group{std::string("SECOND"), secondIcon()},
                             fixture::Group{uint16_t(3), thirdIcon()}});
}

// Writes the file as `name` in `folder`; its path's bytes.
inline QByteArray write(const QString& folder, const QString& name = QStringLiteral("icons.exe"))
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    fixture::writeFile(path.toStdString(), build().bytes);
    return path;
}

// The bytes the file stores for an image.
inline qsizetype storedBytes(const fixture::Image& image)
{
    return qsizetype(image.raw ? image.raw->size() : fixture::encodeImage(image).size());
}

} // namespace details_fixture
