#pragma once
// The two options the program answers without a window: --help and --version as the first
// argument print their text and end the program. Every other argument stays a file name; "--"
// as the first argument is taken out, so that a file named --help can still be opened.

#include <optional>

namespace glyph {

// The exit status when the first argument was --help or --version (after printing); nullopt to
// go on starting up, with a leading "--" removed from argc and argv.
std::optional<int> handleInfoOptions(int& argc, char** argv);

} // namespace glyph
