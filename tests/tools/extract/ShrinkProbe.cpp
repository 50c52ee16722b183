// Stands in for a file that shrinks while glyphbrowser-extract reads it (a download being
// written, a file replaced under the reader). Preloaded into the tool, it lets the first
// GLYPH_SHRINK_AFTER reads through pread() go as they are, then cuts the file being read to
// GLYPH_SHRINK_TO bytes (by its path: the tool's descriptor is read-only) and lets the reads go
// on.

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Counts one read, and cuts the file once the reads allowed before it are done.
void countRead(int fd)
{
    static long left =
        std::getenv("GLYPH_SHRINK_AFTER") ? std::atol(std::getenv("GLYPH_SHRINK_AFTER")) : -1;
    if (left == 0 && std::getenv("GLYPH_SHRINK_TO")) {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        char path[4096];
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            (void)::truncate(path, off_t(std::atoll(std::getenv("GLYPH_SHRINK_TO"))));
        }
    }
    if (left >= 0)
        --left;
}

template <class Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using Pread = ssize_t (*)(int, void*, size_t, off_t);
using PreadChecked = ssize_t (*)(int, void*, size_t, off_t, size_t);

} // namespace

// The plain calls, and the checked ones that _FORTIFY_SOURCE builds make.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto real = next<Pread>("pread");
    countRead(fd);
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    static const auto real = next<Pread>("pread64");
    countRead(fd);
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t size)
{
    static const auto real = next<PreadChecked>("__pread_chk");
    countRead(fd);
    return real(fd, buffer, count, offset, size);
}

extern "C" ssize_t __pread64_chk(int fd, void* buffer, size_t count, off_t offset, size_t size)
{
    static const auto real = next<PreadChecked>("__pread64_chk");
    countRead(fd);
    return real(fd, buffer, count, offset, size);
}
