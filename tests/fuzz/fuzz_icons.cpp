// Feeds any bytes to the icon-extraction layer: as one image (probe and DIB decoder), and as a
// file, twice: from memory, and through a real file (a memfd read by FileByteSource, with its
// block cache and its direct reads of large ranges), which the input may cut short after opening
// (the file shrinking under the reader). Each run checks the work bound: what the file's meter
// charged (bytes read among it) stays within the file's budget.

#include "core/DibDecoder.h"
#include "core/IconFile.h"
#include "core/ImageProbe.h"
#include "core/MemoryByteSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Extracts every icon at both sizes with its name; traps on a wrong size or work past its bound.
void extractAll(glyph::IconFile& file, uint64_t size)
{
    for (size_t k = 0; k < file.iconCount(); ++k) {
        (void)file.groupName(k);
        auto images = file.images(k);
        for (int wanted : {32, 16}) {
            const glyph::RenderedIcon icon = images.render(wanted);
            if (icon.image->width != wanted || icon.image->height != wanted)
                __builtin_trap();
        }
        // Every image at its own size (glyphbrowser-extract --png-all): the size its header gave.
        for (size_t i = 0; i < images.entries().size(); ++i) {
            const glyph::SharedPixels pixels = images.pixels(i);
            const auto& info = images.info(i);
            if (pixels && (!info || pixels->width != info->width || pixels->height != info->height))
                __builtin_trap();
            // An image that cannot be shown always says why.
            if ((!pixels || !info) && !images.fault(i))
                __builtin_trap();
        }
    }
    const glyph::WorkFigures& work = file.work();
    if (work.budget != glyph::workBudgetFor(size) || work.used > work.budget
        || work[glyph::Work::ByteRead] > work.used) {
        std::fprintf(stderr, "%llu units charged of a budget of %llu; %llu bytes read\n",
                     (unsigned long long)work.used, (unsigned long long)work.budget,
                     (unsigned long long)work[glyph::Work::ByteRead]);
        __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as one image on its own: the plain C++ probe and DIB decoder.
    const std::span<const uint8_t> bytes(data, size);
    const auto info = glyph::probeImage(bytes, size);
    const auto pixels = glyph::decodeDib(bytes);
    // Whatever decodes as a DIB must have probed as a DIB of the same size.
    if (pixels && !glyph::hasPngSignature(bytes)
        && (!info || pixels->pixels.size() != size_t(info->width) * size_t(info->height)))
        __builtin_trap();

    // The input as a file in memory.
    auto file = glyph::IconFile::fromSource(
        std::make_unique<glyph::MemoryByteSource>(std::vector<uint8_t>(data, data + size)));
    extractAll(*file, size);
    // The same bytes read for cursors (cursor groups, a cursor file).
    auto cursors = glyph::IconFile::fromSource(
        std::make_unique<glyph::MemoryByteSource>(std::vector<uint8_t>(data, data + size)),
        glyph::IconKind::Cursors);
    extractAll(*cursors, size);

    // The input as a real file. Its last byte, when odd, cuts the file after opening to the
    // fraction of its length the byte gives.
    const int fd = memfd_create("fuzz_icons", MFD_CLOEXEC);
    if (fd < 0)
        __builtin_trap();
    if (size > 0 && ::write(fd, data, size) != ssize_t(size))
        __builtin_trap();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (auto real = glyph::IconFile::open(path.c_str())) {
        if (size > 0 && (data[size - 1] & 1))
            (void)::ftruncate(fd, off_t(uint64_t(size) * data[size - 1] / 256));
        extractAll(*real, size);
    }
    ::close(fd);
    return 0;
}
