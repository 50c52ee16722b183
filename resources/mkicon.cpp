// mkicon: turns the program icon's pixel map (mainicon.txt) into a one-image ICO file and a C++
// source holding the same bytes.
//
//   mkicon <map.txt> <out.ico> <out.cpp>
//
// The map is 32 lines of 32 characters: 0-9 and a-f pick a colour of the standard 16-colour
// palette, "." is transparent. The ICO holds one 32 x 32, 4-bit image: the colour image and the
// 1-bit mask (set = transparent), both bottom-up; transparent pixels are black in the colour image.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kTransparent = -1;

constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette{{
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

using PixelMap = std::array<std::array<int, kSize>, kSize>; // palette index or kTransparent

int pixelOf(char c)
{
    if (c == '.')
        return kTransparent;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -2;
}

bool readMap(const char* path, PixelMap& map)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "mkicon: cannot read " << path << '\n';
        return false;
    }
    std::string line;
    int y = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() && y == kSize)
            continue; // trailing blank lines
        if (y >= kSize || line.size() != std::size_t(kSize)) {
            std::cerr << path << ':' << y + 1 << ": expected " << kSize << " lines of " << kSize
                      << " characters\n";
            return false;
        }
        for (int x = 0; x < kSize; ++x) {
            const int p = pixelOf(line[std::size_t(x)]);
            if (p == -2) {
                std::cerr << path << ':' << y + 1 << ':' << x + 1 << ": not 0-9, a-f or .\n";
                return false;
            }
            map[std::size_t(y)][std::size_t(x)] = p;
        }
        ++y;
    }
    if (y != kSize) {
        std::cerr << path << ": " << y << " lines, expected " << kSize << '\n';
        return false;
    }
    return true;
}

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> icoBytes(const PixelMap& map)
{
    constexpr std::uint32_t headerSize = 40;
    constexpr std::uint32_t colourBytes = kSize * kSize / 2; // 16-byte rows, no padding needed
    constexpr std::uint32_t maskStride = 4;                  // 32 bits, already 4-byte aligned
    constexpr std::uint32_t imageSize = headerSize + 16 * 4 + colourBytes + maskStride * kSize;
    constexpr std::uint32_t imageOffset = 6 + 16;

    std::vector<std::uint8_t> out;
    // ICONDIR: reserved, type 1 (icon), one image.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // The directory entry: 32 x 32, 16 colours, reserved, 1 plane, 4 bits per pixel.
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);
    put16(out, 4);
    put32(out, imageSize);
    put32(out, imageOffset);
    // BITMAPINFOHEADER: the height counts the colour image and the mask.
    put32(out, headerSize);
    put32(out, kSize);
    put32(out, 2 * kSize);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, colourBytes);
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (const auto& rgb : kPalette) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    for (int y = kSize - 1; y >= 0; --y) {
        const auto& row = map[std::size_t(y)];
        for (int x = 0; x < kSize; x += 2) {
            const auto index = [&](int at) { return row[std::size_t(at)] < 0 ? 0 : row[std::size_t(at)]; };
            out.push_back(std::uint8_t(index(x) << 4 | index(x + 1)));
        }
    }
    for (int y = kSize - 1; y >= 0; --y) {
        const auto& row = map[std::size_t(y)];
        for (int x = 0; x < kSize; x += 8) {
            std::uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (row[std::size_t(x + b)] == kTransparent)
                    bits |= std::uint8_t(0x80 >> b);
            out.push_back(bits);
        }
    }
    return out;
}

bool writeFile(const char* path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "mkicon: cannot write " << path << '\n';
        std::remove(path);
        return false;
    }
    return true;
}

std::string cppSource(const std::vector<std::uint8_t>& ico)
{
    std::ostringstream s;
    s << "// Generated by mkicon from resources/mainicon.txt; edit the map, not this file.\n"
         "#include <cstddef>\n\n"
         "extern const unsigned char glyphMainIconIco[] = {";
    for (std::size_t i = 0; i < ico.size(); ++i)
        s << (i % 16 == 0 ? "\n    " : " ") << unsigned(ico[i]) << ',';
    s << "\n};\n"
         "extern const std::size_t glyphMainIconIcoSize = sizeof glyphMainIconIco;\n";
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: mkicon <map.txt> <out.ico> <out.cpp>\n";
        return 2;
    }
    PixelMap map{};
    if (!readMap(argv[1], map))
        return 1;
    const std::vector<std::uint8_t> ico = icoBytes(map);
    if (!writeFile(argv[2], std::string(ico.begin(), ico.end())) || !writeFile(argv[3], cppSource(ico)))
        return 1;
    return 0;
}
