/*
 * Compares the first argument with three exact words before Qt sees the command line. The two that
 * print end the run with the status of the write, so a failed write is reported as 1. In the other
 * cases the caller gets nullopt and carries on with the same argc and argv, edited in place.
 */
#include "app/InfoOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glyph {

#ifndef GLYPH_VERSION
// Has to be a string literal, because it is joined to its neighbours at compile time.
#define GLYPH_VERSION "unknown"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: glyphbrowser [QT-OPTION]... [FILE]\n"
    "       glyphbrowser -- FILE\n"
    "\n"
    "Shows the icons inside Windows program files (PE, NE) and icon files.\n"
    "FILE, when given, is shown at start-up; further arguments are ignored.\n"
    "\n"
    "Options, as the first argument only:\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "  --          the next argument is FILE, even when it starts with -\n"
    "\n"
    "Example:\n"
    "  glyphbrowser /path/to/program.exe\n"
    "\n"
    "glyphbrowser-extract lists and writes out the same icons from the command line.\n";

// Prints `text` to standard output and flushes it: 0, or 1 with a message when it cannot be
// written (a full disk, /dev/full).
int print(const char* text)
{
    // Output is buffered, so a full disk may show only at the flush.
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "glyphbrowser: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

std::optional<int> handleInfoOptions(int& argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0)
        return print(kHelp);
    if (std::strcmp(argv[1], "--version") == 0)
        return print("glyphbrowser " GLYPH_VERSION "\n");
    if (std::strcmp(argv[1], "--") == 0) {
        // The null moves down too: {prog, --, --help, null} with argc 3 becomes {prog, --help,
        // null} with argc 2.
        for (int i = 1; i < argc; ++i) // argv[argc] is the terminating null
            argv[i] = argv[i + 1];
        --argc;
    }
    return std::nullopt;
}

} // namespace glyph
