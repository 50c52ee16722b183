#pragma once
// While an object of this class lives, library code that prints through stdio's `stderr` stream
// prints into /dev/null: libpng's default error handler, which Qt's PNG reader keeps, writes a
// line for every damaged PNG, and the listing already shows such an image as one that cannot be
// used. Only the stream is swapped (glibc's standard streams are assignable variables);
// descriptor 2 stays open, so an abort, a sanitizer report and the tool's own messages, which
// write to the descriptor, still reach the real standard error.

#include <cstdio>

class QuietLibraryConsole {
public:
    QuietLibraryConsole();
    ~QuietLibraryConsole();
    QuietLibraryConsole(const QuietLibraryConsole&) = delete;
    QuietLibraryConsole& operator=(const QuietLibraryConsole&) = delete;

private:
    FILE* saved_;
};
