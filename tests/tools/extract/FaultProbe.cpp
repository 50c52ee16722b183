// Stands in for a fault inside glyphbrowser-extract. Preloaded into the tool, it replaces
// mkdir(), which the tool calls in the middle of a run for --png DIR, by a report on standard
// error written the ways real reports are (straight to descriptor 2 as a sanitizer or glibc does,
// and through stdio's stderr as libstdc++'s terminate handler does), then abort().

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int mkdir(const char*, mode_t)
{
    static const char report[] = "==probe==ERROR: fault probe on descriptor 2\n";
    if (::write(STDERR_FILENO, report, sizeof report - 1) < 0)
        std::abort();
    std::fputs("fault probe through stdio\n", stderr);
    std::abort();
}
