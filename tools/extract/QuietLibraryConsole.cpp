#include "tools/extract/QuietLibraryConsole.h"

namespace {

// One stream on /dev/null for the process's life; nullptr when it cannot be opened, and then
// nothing is swapped.
FILE* nullStream()
{
    static FILE* const stream = std::fopen("/dev/null", "we");
    return stream;
}

} // namespace

QuietLibraryConsole::QuietLibraryConsole() : saved_(stderr)
{
    if (FILE* quiet = nullStream())
        stderr = quiet;
}

QuietLibraryConsole::~QuietLibraryConsole()
{
    stderr = saved_;
}
