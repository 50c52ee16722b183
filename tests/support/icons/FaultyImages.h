#pragma once
// Images of icons that cannot be shown, one for each reason the extraction gives (see
// ImageFault.h), built from the fixture builder's encodings and its PNG writer.

#include "core/ImageFault.h"
#include "tests/support/fixtures/IconFixtureBuilder.h"
#include "tests/support/fixtures/PngWriter.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace faulty {

using fixture::rawpng::Bytes;
using fixture::rawpng::Chunk;

// An 8 x 8 RGBA PNG (or palette PNG) as chunks, its rows unfiltered (filter 0).
inline std::vector<Chunk> pngChunks(int colourType = 6)
{
    std::mt19937 random(7);
    fixture::rawpng::Image image{8, 8, 8, colourType, false, colourType == 3 ? 16 : 0};
    return fixture::rawpng::chunksOf(image, image.rows(random, {0}));
}

inline Bytes pngRows()
{
    std::mt19937 random(7);
    return fixture::rawpng::Image{8, 8, 8, 6, false}.rows(random, {0});
}

inline Bytes bytesOf(const fixture::Image& image)
{
    return fixture::encodeImage(image);
}

inline fixture::Image dib(int side, int bpp)
{
    fixture::Image i;
    i.pixels = fixture::Pixels::filled(side, side, 0xFF3366CC);
    i.bpp = bpp;
    return i;
}

// An image stored as these bytes (its pixels only size the builder's entry).
inline fixture::Image stored(Bytes bytes)
{
    fixture::Image i = dib(8, 32);
    i.raw = std::move(bytes);
    return i;
}

struct Case {
    std::string name;
    fixture::Image image;
    glyph::ImageFault fault;
    // Whether the fault shows before the image is decoded (a PNG's image data is inflated only
    // by a decode).
    bool beforeDecoding = true;
};

// One image for each reason but the two that need a file around it (missing, over budget), and
// two that decode.
inline std::vector<Case> cases()
{
    using glyph::ImageProblem;
    using glyph::PngError;
    const auto png = [](PngError e) { return glyph::ImageFault{ImageProblem::PngDecoder, e}; };
    const auto edited = [](const std::function<void(std::vector<Chunk>&)>& edit, int type = 6) {
        std::vector<Chunk> chunks = pngChunks(type);
        edit(chunks);
        return stored(fixture::rawpng::serialise(chunks));
    };
    std::vector<Case> all;
    all.push_back({"PNG that decodes", edited([](auto&) {}), {}});
    all.push_back({"bitmap that decodes", dib(16, 4), {}});

    Bytes cutPng = fixture::rawpng::serialise(pngChunks());
    cutPng.resize(60);
    all.push_back({"PNG cut short", stored(cutPng), {ImageProblem::CutShort}});
    Bytes cutDib = bytesOf(dib(32, 8));
    cutDib.resize(200);
    all.push_back({"bitmap cut short in its rows", stored(cutDib), {ImageProblem::CutShort}});
    cutDib.resize(20);
    all.push_back({"bitmap cut short in its header", stored(cutDib), {ImageProblem::CutShort}});

    Bytes textMode = fixture::rawpng::serialise(pngChunks());
    textMode[4] = '\n'; // "\r\n" turned into "\n\n"
    all.push_back({"PNG signature damaged", stored(textMode), {ImageProblem::BadSignature}});

    all.push_back({"junk", stored(Bytes(80, 0x5A)), {ImageProblem::NotAnImage}});
    Bytes rle = bytesOf(dib(16, 8));
    rle[16] = 1; // biCompression: BI_RLE8
    all.push_back({"compressed bitmap", stored(rle), {ImageProblem::NotAnImage}});

    all.push_back({"PNG with a damaged IDAT", edited([](auto& c) { c[1].badCrc = true; }),
                   png(PngError::Checksum)});
    all.push_back({"PNG with a damaged IHDR", edited([](auto& c) { c[0].badCrc = true; }),
                   png(PngError::Checksum)});
    all.push_back({"PNG whose first chunk is not IHDR", edited([](auto& c) {
                       c.insert(c.begin(), Chunk{"tEXt", {'a'}});
                   }),
                   png(PngError::Chunks)});
    all.push_back({"PNG with an unknown critical chunk", edited([](auto& c) {
                       c.insert(c.end() - 1, Chunk{"ABCD", {}});
                   }),
                   png(PngError::Chunks)});
    all.push_back(
        {"PNG of colour type 7", edited([](auto& c) { c[0].data[9] = 7; }), png(PngError::Header)});
    all.push_back({"PNG 5000 pixels wide",
                   edited([](auto& c) { c[0].data[2] = 0x13, c[0].data[3] = 0x88; }),
                   png(PngError::TooLarge)});
    all.push_back({"palette PNG without PLTE", edited([](auto& c) { c.erase(c.begin() + 1); }, 3),
                   png(PngError::Palette)});
    all.push_back({"PNG without IDAT", edited([](auto& c) { c.erase(c.begin() + 1); }),
                   png(PngError::NoImageData)});
    all.push_back({"PNG whose data is short", edited([](auto& c) {
                       Bytes rows = pngRows();
                       rows.resize(rows.size() / 2);
                       c[1].data = fixture::rawpng::zlibStream(rows);
                   }),
                   png(PngError::ImageData), false});
    all.push_back({"PNG naming filter 7", edited([](auto& c) {
                       Bytes rows = pngRows();
                       rows[0] = 7;
                       c[1].data = fixture::rawpng::zlibStream(rows);
                   }),
                   png(PngError::Filter), false});
    all.push_back({"PNG whose IEND holds data", edited([](auto& c) { c.back().data = {1}; }),
                   png(PngError::End)});
    return all;
}

} // namespace faulty
