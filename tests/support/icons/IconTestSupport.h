#pragma once
// Helpers shared by the icon-extraction tests: images built from a few parameters, and the
// readers opened over built bytes.

#include "core/IconFile.h"
#include "core/MemoryByteSource.h"
#include "platform/shell/ArgbImage.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>

#include <memory>

namespace icontest {

inline fixture::Image image(int width, int height, int bpp, uint32_t argb = 0xFF3366CC)
{
    fixture::Image i;
    i.pixels = fixture::Pixels::filled(width, height, argb);
    i.bpp = bpp;
    return i;
}

inline fixture::Image png(int width, int height, uint32_t argb = 0xFF3366CC)
{
    fixture::Image i = image(width, height, 32, argb);
    i.png = true;
    return i;
}

// Bytes that are no image at all.
inline fixture::Image junkImage()
{
    fixture::Image i = image(32, 32, 8);
    i.raw = std::vector<uint8_t>(80, 0x5A);
    return i;
}

// A PNG whose signature and header are intact and whose data is not.
inline fixture::Image damagedPng(int width, int height)
{
    fixture::Image i = png(width, height);
    auto bytes = fixture::encodeImage(i);
    std::fill(bytes.begin() + 33, bytes.end(), 0x5A);
    i.raw = bytes;
    return i;
}

inline fixture::Group group(std::variant<uint16_t, std::string> name,
                            std::vector<fixture::Image> images)
{
    fixture::Group g;
    g.name = std::move(name);
    g.images = std::move(images);
    return g;
}

inline std::unique_ptr<glyph::IconFile> openBytes(std::vector<uint8_t> bytes)
{
    return glyph::IconFile::fromSource(std::make_unique<glyph::MemoryByteSource>(std::move(bytes)));
}

// Writes bytes as the file `name` in `dir`; returns its path.
inline QString writeFixture(const QDir& dir, const QString& name, const std::vector<uint8_t>& bytes)
{
    const QString file = dir.filePath(name);
    fixture::writeFile(QFile::encodeName(file).toStdString(), bytes);
    return file;
}

// "#7", "NAME" or "-" (an icon file), as the command-line tool prints group names.
inline QString nameText(const glyph::GroupName& name)
{
    if (const auto* id = std::get_if<uint16_t>(&name))
        return QStringLiteral("#%1").arg(*id);
    if (const auto* text = std::get_if<std::string>(&name))
        return QString::fromStdString(*text);
    return QStringLiteral("-");
}

// "POS:WxHxBPP" or "-", as the command-line tool prints a chosen image.
inline QString choiceText(const std::optional<glyph::ChosenImage>& c)
{
    return c ? QStringLiteral("%1:%2x%3x%4")
                   .arg(c->position)
                   .arg(c->width)
                   .arg(c->height)
                   .arg(c->bpp)
             : QStringLiteral("-");
}

// The size of what render() gave.
inline QSize imageSize(const glyph::RenderedIcon& icon)
{
    return icon.image ? QSize(icon.image->width, icon.image->height) : QSize();
}

inline QStringList names(const glyph::IconFile& file)
{
    QStringList list;
    for (size_t k = 0; k < file.iconCount(); ++k)
        list << nameText(file.groupName(k));
    return list;
}

} // namespace icontest
