#pragma once
// The tool's standard output and standard error, written with plain POSIX calls.

#include <string>
#include <string_view>

namespace glyph {

// Writes `bytes` to standard output and closes it, checking every result: a full disk, /dev/full
// or a failing close() is an error (false, `error` set), never a listing silently cut short.
bool writeStandardOutput(std::string_view bytes, std::string& error);

// Writes one line to standard error (best effort: there is nowhere left to report its failure).
void printError(const std::string& line);

} // namespace glyph
