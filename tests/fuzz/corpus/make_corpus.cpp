// glyph-make-corpus DIR: writes a seed corpus for the readers' fuzz targets: valid ICO, PE32,
// PE32+ and NE files of varied shapes, bare DIBs and PNGs of every depth (alone and in icon
// files), small variants of the crafted files of the work bounds, and a few malformed ones.

#include "tests/support/fixtures/AttackFixtures.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/PngWriter.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <sys/stat.h>

using namespace fixture;

namespace {

// A picture of `size` x `size` drawn from `colours` opaque colours (at most 14), with a
// transparent top-left corner, so that every depth holds it.
Pixels picture(int size, int colours, int height = -1)
{
    static const uint32_t palette[] = {0xFF000080, 0xFF008000, 0xFF800000, 0xFFFFFF00, 0xFF00FFFF,
                                       0xFFFF00FF, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00,
                                       0xFF0000FF, 0xFFFFFFFF, 0xFF808000, 0xFF008080};
    Pixels p = Pixels::filled(size, height < 0 ? size : height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.set(x, y, x + y < size / 4 ? 0u : palette[(x / 3 + y / 2) % colours]);
    return p;
}

// A picture with many colours and soft alpha.
Pixels gradient(int size)
{
    Pixels p = Pixels::filled(size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t a = uint32_t(255 * (x + 1) / size);
            p.set(x, y,
                  a << 24 | uint32_t(x * 255 / size) << 16 | uint32_t(y * 255 / size) << 8 | 0x40);
        }
    return p;
}

Image dib(Pixels p, int bpp)
{
    Image image;
    image.pixels = std::move(p);
    image.bpp = bpp;
    return image;
}

Image png(Pixels p)
{
    Image image;
    image.pixels = std::move(p);
    image.png = true;
    return image;
}

std::vector<Image> family()
{
    return {dib(picture(16, 2), 1), dib(picture(32, 14), 4), dib(picture(32, 14), 8),
            dib(gradient(48), 32)};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    int written = 0;
    auto out = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        writeFile(dir + "/" + name, bytes);
        ++written;
    };

    // ICO files.
    out("depths.ico",
        buildIco({dib(picture(16, 2), 1), dib(picture(16, 14), 4), dib(picture(32, 14), 8),
                  dib(picture(32, 14), 16), dib(picture(32, 14), 24), dib(gradient(32), 32),
                  png(gradient(256))})
            .bytes);
    {
        Image old = dib(picture(32, 5), 32);
        old.alphaInColour = false;
        Image noMask = dib(gradient(16), 32);
        noMask.andMask = false;
        noMask.trailingBytes = 7;
        out("old-alpha.ico", buildIco({old, noMask}).bytes);
    }
    {
        Image odd = png(picture(194, 6, 313));
        odd.claimedWidth = 0;
        odd.claimedHeight = 0;
        odd.claimedBpp = 8;
        Image zeroDepth = dib(picture(24, 3), 8);
        zeroDepth.claimedBpp = 0;
        zeroDepth.claimedColourCount = 0;
        out("wrong-claims.ico", buildIco({odd, zeroDepth}).bytes);
    }

    // PE32 and PE32+ files.
    out("pe32-numeric.exe", buildPe({{uint16_t(1), family()},
                                     {uint16_t(2), {dib(picture(32, 3), 4)}},
                                     {uint16_t(30), {png(gradient(64)), dib(gradient(16), 32)}}})
                                .bytes);
    out("pe32-named.dll", buildPe({{std::string("MAINICON"), family(), 2},
                                   {std::string("Z_DOC"), {dib(picture(16, 4), 4)}},
                                   {uint16_t(5), {dib(gradient(32), 32)}}})
                              .bytes);
    {
        PeOptions options;
        options.pe32plus = true;
        options.firstIconId = 100;
        out("pe32plus.exe",
            buildPe({{std::string("APP"), family()}, {uint16_t(9), {png(gradient(256))}}}, options)
                .bytes);
    }
    {
        PeOptions options;
        options.otherResources = false;
        options.paddingBeforeResources = 3000;
        out("pe32-bare.exe", buildPe({{uint16_t(1), {dib(picture(32, 14), 24)}}}, options).bytes);
    }
    out("pe32-unsorted.exe", buildPe({{uint16_t(8), {dib(picture(16, 2), 1)}},
                                      {std::string("LATE"), {dib(picture(16, 14), 8)}},
                                      {uint16_t(3), {dib(picture(16, 14), 16)}}})
                                 .bytes);

    // NE files.
    out("ne-icons.dll", buildNe({{std::string("DESKTOP"), family()},
                                 {uint16_t(2), {dib(picture(32, 14), 4)}},
                                 {uint16_t(3), {dib(picture(32, 2), 1)}}})
                            .bytes);
    out("ne-single.exe", buildNe({{uint16_t(1), {dib(picture(32, 14), 4)}}}).bytes);

    // Malformed files.
    {
        const Built ico = buildIco(family());
        out("bad-ico-truncated.ico", ico.truncated(ico.at("ico.image[2]") + 30).bytes);
        Built huge = ico;
        huge.put16(4, 0xFFFF);
        huge.put32(huge.at("ico.entry[1]") + 8, 0x7FFFFFFF);
        out("bad-ico-counts.ico", huge.bytes);
    }
    {
        Built pe = buildPe({{uint16_t(1), family()}, {uint16_t(2), family()}});
        const size_t raw = pe.at("rsrc.section");
        // The group entry's subdirectory is the root: a cycle.
        pe.put32(pe.at("rsrc.group[1]") + 4, 0x80000000u);
        // An image whose data RVA lies far outside the file.
        pe.put32(pe.at("rsrc.icon[2]"), 0x7FFFFF00);
        // A directory claiming far more entries than it has.
        pe.put16(pe.at("rsrc.type[3]") + 14, 0xFFFF);
        out("bad-pe-tree.exe", pe.bytes);
        out("bad-pe-truncated.exe", pe.truncated(raw + 40).bytes);
    }
    {
        Built ne = buildNe({{uint16_t(1), family()}});
        ne.put16(ne.at("ne.nameInfo[3][1]"), 0xFFFF);
        ne.put16(ne.at("ne.resourceTable"), 40);
        out("bad-ne-offsets.dll", ne.bytes);
    }

    // Bare DIBs of every depth, and PNGs of every colour type Qt writes, alone and in icon files.
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        Image image = dib(bpp == 32 ? gradient(24) : picture(24, bpp == 1 ? 2 : 14), bpp);
        out("dib-" + std::to_string(bpp) + ".bmp", encodeImage(image));
    }
    {
        Image old = dib(picture(16, 5), 32);
        old.alphaInColour = false;
        out("dib-32-mask.bmp", encodeImage(old));
    }
    const std::pair<const char*, QImage::Format> pngFormats[] = {
        {"mono", QImage::Format_Mono},       {"palette", QImage::Format_Indexed8},
        {"grey", QImage::Format_Grayscale8}, {"grey16", QImage::Format_Grayscale16},
        {"rgb", QImage::Format_RGB888},      {"rgba", QImage::Format_ARGB32},
        {"rgba64", QImage::Format_RGBA64}};
    for (const auto& [name, format] : pngFormats) {
        const Pixels p = gradient(20);
        QImage argb(p.width, p.height, QImage::Format_ARGB32);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                argb.setPixel(x, y, p.at(x, y));
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        argb.convertToFormat(format).save(&buffer, "PNG");
        const std::vector<uint8_t> bytes(encoded.begin(), encoded.end());
        out(std::string("png-") + name + ".png", bytes);
        Image raw;
        raw.raw = bytes;
        out(std::string("png-") + name + ".ico", buildIco({raw}).bytes);
    }

    // PNGs of every colour type and bit depth, interlaced or not, with every filter in use (and
    // a transparency chunk where the type takes one) and with each filter alone: seeds that reach
    // each of the decoder's un-filtering and conversion paths.
    {
        std::mt19937 random(11);
        const std::pair<int, std::vector<int>> formats[] = {
            {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
        for (const auto& [type, depths] : formats)
            for (int depth : depths)
                for (bool adam7 : {false, true}) {
                    const rawpng::Image image{13,   7,     depth,
                                              type, adam7, type == 3 ? std::min(1 << depth, 5) : 0};
                    const std::string name = "png-type" + std::to_string(type) + "-"
                                             + std::to_string(depth) + (adam7 ? "-adam7" : "");
                    std::vector<rawpng::Chunk> all =
                        rawpng::chunksOf(image, image.rows(random, {0, 1, 2, 3, 4}));
                    const rawpng::Bytes transparency = type == 0   ? rawpng::Bytes{0, 1}
                                                       : type == 2 ? rawpng::Bytes{0, 1, 0, 2, 0, 3}
                                                       : type == 3 ? rawpng::Bytes{0x00, 0x80}
                                                                   : rawpng::Bytes{};
                    if (!transparency.empty())
                        all.insert(all.end() - 2, rawpng::Chunk{"tRNS", transparency});
                    out(name + "-filters-all.png", rawpng::serialise(all));
                    for (uint8_t filter = 1; filter <= 4 && !adam7; ++filter)
                        out(name + "-filter" + std::to_string(filter) + ".png",
                            rawpng::serialise(
                                rawpng::chunksOf(image, image.rows(random, {filter}))));
                }
    }

    // PNGs the decoder sees other paths of: interlaced rows of 8 and 16 bits (sizes that leave
    // passes empty), and ancillary chunks it must skip without inflating them.
    using attack::ZeroPng;
    out("png-adam7-rgba8.png",
        attack::zeroPng(ZeroPng{.width = 13, .height = 7, .interlaced = true}));
    out("png-adam7-rgba16.png",
        attack::zeroPng(ZeroPng{.width = 13, .height = 7, .bitDepth = 16, .interlaced = true}));
    out("png-adam7-grey16.png",
        attack::zeroPng(
            ZeroPng{.width = 3, .height = 2, .bitDepth = 16, .colourType = 0, .interlaced = true}));
    for (const char* chunk : {"iCCP", "zTXt", "iTXt"})
        out(std::string("png-ancillary-") + chunk + ".png",
            attack::zeroPng(
                ZeroPng{.width = 8, .height = 8, .ancillary = chunk, .ancillaryInflated = 4096}));

    // Small variants of the crafted files that the work bounds answer.
    out("attack-repeated-png.ico", attack::repeatedBrokenPng(40, 512).bytes);
    out("attack-shared-png.dll", attack::groupsSharingPng(20, 512).bytes);
    out("attack-many-entries.dll", attack::groupsOfManyEntries(20, 300).bytes);
    out("attack-long-names.dll", attack::groupsSharingLongName(10, 2000).bytes);
    out("attack-ne-groups.exe", attack::neManyGroups(3000, 0, 1000).bytes);
    // And of the classes one work meter per file answers: inflating ancillary chunks, distinct
    // and overlapping ranges, a shared directory repeating one image, a long section table.
    for (const char* chunk : {"iCCP", "zTXt", "iTXt"}) {
        const auto png = attack::zeroPng(attack::ZeroPng{
            .width = 16, .height = 16, .ancillary = chunk, .ancillaryInflated = 256 << 10});
        out(std::string("attack-") + chunk + "-ranges.dll",
            attack::groupsNamingDistinctRanges(4, png).bytes);
    }
    out("attack-png16-adam7-ranges.ico",
        attack::icoNamingDistinctRanges(
            8,
            attack::zeroPng(attack::ZeroPng{
                .width = 64, .height = 64, .bitDepth = 16, .interlaced = true, .complete = false}))
            .bytes);
    out("attack-distinct-directories.dll", attack::groupsWithDistinctDirectories(20, 16).bytes);
    out("attack-distinct-dibs.dll", attack::groupsOfDistinctDibs(20, 16).bytes);
    out("attack-sections.dll", attack::manySections(1000, 4).bytes);
    out("attack-overlapping.ico", attack::icoOverlappingRanges(16, 4096).bytes);
    out("attack-repeated-image.dll", attack::groupsRepeatingOneImage(8, 16, 8192).bytes);

    std::printf("%d files written to %s\n", written, dir.c_str());
    return 0;
}
