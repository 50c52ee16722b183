#pragma once
// Keeps libraries from writing to standard error while the tool works (libpng prints a line for
// every damaged PNG, which the listing already shows as an image that cannot be used); the tool's
// own messages still reach the real standard error.

#include <string>

class QuietStderr {
public:
    QuietStderr();  // points descriptor 2 at /dev/null, keeping the real one
    ~QuietStderr(); // puts the real one back
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

    // Writes one line to the real standard error.
    static void print(const std::string& line);
};
