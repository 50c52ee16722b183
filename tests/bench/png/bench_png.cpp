// bench_png: decoding real-looking 256 px icons with the program's own PNG decoder beside libpng's
// simplified API on the same bytes, in one process.
//
// The icons are drawn here (a rounded tile with a vertical gradient, a soft shadow, an
// anti-aliased ring and a translucent gloss, with a little grain as real artwork has) and written
// by libpng in the forms icon files hold: 8-bit RGBA with libpng's adaptive filter choice and with
// each filter type alone, RGB, a palette with tRNS, grey, grey with alpha, 16-bit RGBA, and one
// interlaced file. Each decode is timed in CPU time of this thread (robust to other programs on
// the machine), ours and libpng's alternating, and the median of many rounds is printed per file
// with the ratio; the total over all files is the figure set beside its target (≤ 0.6 ×).
// Nothing is asserted.

#include "core/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;

struct Rgba {
    double r, g, b, a; // 0..1, not premultiplied
};

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Coverage of a shape whose signed distance is `d` (negative inside), over about one pixel.
double coverage(double d)
{
    return clamp01(0.5 - d);
}

// Signed distance to a rounded square centred in the icon.
double roundedSquare(double x, double y, double half, double radius)
{
    const double qx = std::abs(x - kSide / 2.0) - (half - radius);
    const double qy = std::abs(y - kSide / 2.0) - (half - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

Rgba over(Rgba top, Rgba bottom)
{
    const double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0)
        return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// The icon's pixel at the centre of (x, y), with `grain` in -1..1 added by the caller's noise.
Rgba iconPixel(int px, int py, double grain)
{
    const double x = px + 0.5, y = py + 0.5;
    // A soft shadow below the tile.
    const double shadowDistance = roundedSquare(x, y - 6, 104, 28);
    Rgba pixel{0, 0, 0, 0.45 * clamp01(1 - (shadowDistance + 6) / 14)};
    // The tile: a vertical gradient from sky blue to deep blue, with grain.
    const double t = y / kSide;
    const double tile = coverage(roundedSquare(x, y, 100, 26));
    pixel = over({clamp01(0.25 - 0.2 * t + grain * 0.02), clamp01(0.65 - 0.35 * t + grain * 0.02),
                  clamp01(0.95 - 0.3 * t + grain * 0.02), tile},
                 pixel);
    // An anti-aliased white ring with an orange dot in its middle.
    const double r = std::hypot(x - 128, y - 132);
    pixel = over({1, 1, 1, 0.95 * coverage(std::abs(r - 52) - 9)}, pixel);
    pixel = over({1, 0.55 + 0.2 * (1 - r / 22), 0.1, coverage(r - 22)}, pixel);
    // A translucent gloss over the tile's upper half.
    const double gloss = coverage(std::hypot((x - 128) / 1.6, y + 60) - 170) * tile;
    pixel = over({1, 1, 1, 0.22 * gloss * (1 - t)}, pixel);
    return pixel;
}

enum class Form { Rgba8, Rgb8, Palette, Grey8, GreyAlpha8, Rgba16 };

struct Sample {
    std::string name;
    Form form;
    int filters; // PNG_FILTER_* mask for png_set_filter
    bool interlaced = false;
    std::vector<uint8_t> bytes = {};
};

// The raw rows of the icon in `form`: samples big-endian, as PNG stores them.
std::vector<std::vector<uint8_t>> rowsOf(Form form, std::vector<png_color>& palette,
                                         std::vector<uint8_t>& paletteAlpha)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<std::vector<uint8_t>> rows(kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const Rgba p = iconPixel(x, y, noise(random));
            auto u8 = [](double v) { return uint8_t(std::lround(clamp01(v) * 255)); };
            auto push16 = [&](double v) {
                const auto s = uint16_t(std::lround(clamp01(v) * 65535));
                rows[y].push_back(uint8_t(s >> 8));
                rows[y].push_back(uint8_t(s));
            };
            const double grey = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
            switch (form) {
            case Form::Rgba8:
                rows[y].insert(rows[y].end(), {u8(p.r), u8(p.g), u8(p.b), u8(p.a)});
                break;
            case Form::Rgb8: { // over white, as an opaque icon would be drawn
                const Rgba o = over(p, {1, 1, 1, 1});
                rows[y].insert(rows[y].end(), {u8(o.r), u8(o.g), u8(o.b)});
                break;
            }
            case Form::Grey8:
                rows[y].push_back(u8(p.a * grey + (1 - p.a))); // over white
                break;
            case Form::GreyAlpha8:
                rows[y].insert(rows[y].end(), {u8(grey), u8(p.a)});
                break;
            case Form::Rgba16:
                for (double v : {p.r, p.g, p.b, p.a})
                    push16(v);
                break;
            case Form::Palette: {
                // 64 shades of the pixel's brightness and colour temperature, 4 levels of alpha:
                // what an icon quantised to 256 colours with soft edges looks like.
                const int alpha = std::min(3, int(p.a * 4));
                const int shade = std::min(63, int(grey * 64));
                const uint8_t index = uint8_t(alpha * 64 + shade);
                rows[y].push_back(index);
                if (palette.empty()) {
                    for (int a = 0; a < 4; ++a)
                        for (int s = 0; s < 64; ++s) {
                            palette.push_back(
                                {uint8_t(s * 2), uint8_t(std::min(255, s * 4)), uint8_t(255 - s)});
                            paletteAlpha.push_back(uint8_t(a * 85));
                        }
                }
                break;
            }
            }
        }
    }
    return rows;
}

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

// Writes `rows` as a PNG with libpng; false on a libpng error.
bool writePng(const Sample& sample, const std::vector<std::vector<uint8_t>>& rows,
              const std::vector<png_color>& palette, const std::vector<uint8_t>& paletteAlpha,
              std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    const int colourType = sample.form == Form::Rgba8 || sample.form == Form::Rgba16
                               ? PNG_COLOR_TYPE_RGB_ALPHA
                           : sample.form == Form::Rgb8       ? PNG_COLOR_TYPE_RGB
                           : sample.form == Form::Grey8      ? PNG_COLOR_TYPE_GRAY
                           : sample.form == Form::GreyAlpha8 ? PNG_COLOR_TYPE_GRAY_ALPHA
                                                             : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, kSide, kSide, sample.form == Form::Rgba16 ? 16 : 8, colourType,
                 sample.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (sample.form == Form::Palette) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_set_tRNS(png, info, paletteAlpha.data(), int(paletteAlpha.size()), nullptr);
    }
    png_set_filter(png, 0, sample.filters);
    png_set_compression_level(png, 9);
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<Sample> samples()
{
    std::vector<Sample> list = {
        {"RGBA, adaptive filters", Form::Rgba8, PNG_ALL_FILTERS},
        {"RGBA, none", Form::Rgba8, PNG_FILTER_NONE},
        {"RGBA, sub", Form::Rgba8, PNG_FILTER_SUB},
        {"RGBA, up", Form::Rgba8, PNG_FILTER_UP},
        {"RGBA, average", Form::Rgba8, PNG_FILTER_AVG},
        {"RGBA, Paeth", Form::Rgba8, PNG_FILTER_PAETH},
        {"RGBA, interlaced", Form::Rgba8, PNG_ALL_FILTERS, true},
        {"RGB, adaptive filters", Form::Rgb8, PNG_ALL_FILTERS},
        {"palette + tRNS", Form::Palette, PNG_FILTER_NONE},
        {"grey, adaptive filters", Form::Grey8, PNG_ALL_FILTERS},
        {"grey + alpha, adaptive", Form::GreyAlpha8, PNG_ALL_FILTERS},
        {"RGBA 16-bit, adaptive", Form::Rgba16, PNG_ALL_FILTERS},
    };
    for (Sample& sample : list) {
        std::vector<png_color> palette;
        std::vector<uint8_t> paletteAlpha;
        const auto rows = rowsOf(sample.form, palette, paletteAlpha);
        if (!writePng(sample, rows, palette, paletteAlpha, sample.bytes))
            std::fprintf(stderr, "bench_png: libpng could not write %s\n", sample.name.c_str());
    }
    return list;
}

// libpng's simplified API, to 8-bit BGRA (0xAARRGGBB in memory on this machine, not
// premultiplied: the program's own pixel format), into a buffer of its own as ours makes.
bool decodeWithLibpng(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    out.assign(size_t(image.width) * image.height, 0);
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds per call of `work`, `batch` calls at a time.
double timed(int batch, const std::function<void()>& work)
{
    const double start = threadSeconds();
    for (int k = 0; k < batch; ++k)
        work();
    return (threadSeconds() - start) / batch;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // bench_png [ROUNDS [NAME]]: NAME keeps only the files whose name holds it (for profiling).
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const std::string only = argc > 2 ? argv[2] : "";
    constexpr int kBatch = 4;
    std::printf("bench_png: %d px icons, median of %d rounds of %d decodes each, CPU time of this "
                "thread\n\n",
                kSide, rounds, kBatch);
    std::printf("%-26s %8s %10s %10s %7s %9s\n", "file", "bytes", "ours", "libpng", "ratio",
                "max |Δ|");
    double oursTotal = 0, libpngTotal = 0, logRatios = 0;
    int measured = 0;
    for (const Sample& sample : samples()) {
        if (sample.bytes.empty() || sample.name.find(only) == std::string::npos)
            continue;
        std::vector<uint32_t> reference;
        const auto decoded = glyph::decodePngPixels(sample.bytes);
        if (!decoded || !decodeWithLibpng(sample.bytes, reference)) {
            std::printf("%-26s  not decoded by %s\n", sample.name.c_str(),
                        decoded ? "libpng" : "ours");
            continue;
        }
        // How far the two decoders' pixels lie apart, in any channel. libpng's simplified API
        // treats 16-bit samples as linear light and converts them to sRGB, so that row differs
        // by design and shows no figure.
        std::string difference = "-";
        if (sample.form != Form::Rgba16) {
            int worst = 0;
            for (size_t i = 0; i < reference.size(); ++i)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((decoded->pixels[i] >> shift) & 0xff)
                                                     - int((reference[i] >> shift) & 0xff)));
            difference = std::to_string(worst);
        }
        std::vector<double> ours, theirs;
        uint32_t sink = 0;
        for (int round = 0; round < rounds; ++round) {
            auto runOurs = [&] {
                ours.push_back(timed(kBatch, [&] {
                    const auto image = glyph::decodePngPixels(sample.bytes);
                    sink += image ? image->pixels[size_t(image->pixels.size() / 2)] : 0;
                }));
            };
            auto runLibpng = [&] {
                theirs.push_back(timed(kBatch, [&] {
                    std::vector<uint32_t> image;
                    sink += decodeWithLibpng(sample.bytes, image) ? image[image.size() / 2] : 0;
                }));
            };
            // Alternate which goes first, so that neither always finds the caches warm.
            if (round % 2) {
                runOurs();
                runLibpng();
            } else {
                runLibpng();
                runOurs();
            }
        }
        [[maybe_unused]] volatile uint32_t kept = sink;
        const double a = median(ours), b = median(theirs);
        oursTotal += a;
        libpngTotal += b;
        logRatios += std::log(a / b);
        ++measured;
        std::printf("%-26s %8zu %8.0f µs %8.0f µs %6.2f × %9s\n", sample.name.c_str(),
                    sample.bytes.size(), a * 1e6, b * 1e6, a / b, difference.c_str());
    }
    if (measured) {
        const double ratio = oursTotal / libpngTotal;
        std::printf("\n%-26s %8s %8.0f µs %8.0f µs %6.2f ×   target ≤ 0.6 × %s\n",
                    "all files, summed", "", oursTotal * 1e6, libpngTotal * 1e6, ratio,
                    ratio <= 0.6 ? "(met)" : "(missed)");
        std::printf("%-26s %8s %34.2f ×\n", "geometric mean of ratios", "",
                    std::exp(logRatios / measured));
    }
    std::printf("\nNothing is asserted.\n");
    return 0;
}
