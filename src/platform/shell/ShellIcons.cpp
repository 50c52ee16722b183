#include "platform/shell/ShellIcons.h"

#include "core/IconFile.h"
#include "core/IconMask.h"
#include "platform/shell/ArgbImage.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// The mask is not stored: it is derived from the colour image's alpha when asked for.
struct glyph::ShellIconImage {
    QImage colour; // Format_ARGB32
};

namespace {

std::atomic<long> liveHandles{0};

// The meter of the last extraction and the file it read.
struct ExtractionMeter {
    std::optional<glyph::FileIdentity> file;
    std::shared_ptr<glyph::WorkMeter> meter;
};
ExtractionMeter& lastExtraction()
{
    static ExtractionMeter last;
    return last;
}

constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;

UINT countIcons(const char* path)
{
    const auto file = glyph::IconFile::open(path);
    return file ? UINT(file->iconCount()) : 0;
}

// Slot k of each array gets icon k; slots beyond the icons the file has now get nullptr.
UINT extractIcons(const char* path, HICON* large, HICON* small, UINT slotCount)
{
    const auto identity = glyph::FileIdentity::of(path);
    const auto file = glyph::IconFile::open(path);
    lastExtraction() = {identity, file ? file->meter() : nullptr};
    const UINT available = file ? UINT(std::min<size_t>(file->iconCount(), slotCount)) : 0;
    // One QImage per distinct rendering, so that icons showing the same pixels share one copy
    // (and one cache key) all the way to the views.
    std::map<glyph::SharedPixels, QImage> wrapped;
    const auto handle = [&wrapped](const glyph::SharedPixels& pixels) {
        auto [it, inserted] = wrapped.try_emplace(pixels);
        if (inserted)
            it->second = glyph::sharedQImage(pixels);
        return glyph::createIconFromImage(it->second);
    };
    // The window's own work for every icon (its handles, image-list entries and view items) is
    // done whatever its images cost: it is paid first, and the images get what is left of the
    // file's budget. (The most icons a file yields cost far less than the budget's floor.)
    if (file)
        file->meter()->charge(glyph::Work::IconHanded, available);
    for (UINT k = 0; k < slotCount; ++k) {
        large[k] = small[k] = nullptr;
        if (k >= available)
            continue;
        glyph::IconImages images = file->images(k);
        large[k] = handle(images.render(kLargeIconSize).image);
        small[k] = handle(images.render(kSmallIconSize).image);
    }
    return available;
}

} // namespace

UINT ExtractIconExA(const char* lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall,
                    UINT nIcons)
{
    if (!lpszFile)
        return 0;
    if (nIconIndex == -1 && !phiconLarge && !phiconSmall && nIcons == 0)
        return countIcons(lpszFile);
    if (nIconIndex == 0 && phiconLarge && phiconSmall && nIcons > 0)
        return extractIcons(lpszFile, phiconLarge, phiconSmall, nIcons);
    return 0;
}

HICON glyph::createIconFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto icon = std::make_unique<glyph::ShellIconImage>();
    icon->colour = image.convertToFormat(QImage::Format_ARGB32);
    ++liveHandles;
    return icon.release(); // owned by the caller until DestroyIcon
}

bool DestroyIcon(HICON icon)
{
    if (!icon)
        return false;
    std::unique_ptr<glyph::ShellIconImage> owned(icon);
    --liveHandles;
    return true;
}

QImage glyph::iconColorImage(HICON icon)
{
    return icon ? icon->colour : QImage();
}

QImage glyph::iconMaskImage(HICON icon)
{
    return icon ? glyph::maskFromAlpha(icon->colour) : QImage();
}

QImage glyph::maskFromAlpha(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* bits = mask.scanLine(y);
        for (int x = 0, width = argb.width(); x < width; ++x) {
            if (glyph::maskedOut(line[x]))
                bits[x >> 3] |= uchar(0x80 >> (x & 7)); // Format_Mono: most significant bit first
        }
    }
    return mask;
}

std::shared_ptr<glyph::WorkMeter> glyph::takeExtractionMeter(const FileIdentity& identity)
{
    ExtractionMeter& last = lastExtraction();
    if (!last.file || !(*last.file == identity))
        return nullptr;
    last.file.reset();
    return std::exchange(last.meter, nullptr);
}

long glyph::liveIconHandleCount()
{
    return liveHandles.load();
}
