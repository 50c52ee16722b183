#pragma once
// The tool's standard output and standard error, written with plain POSIX calls.

#include <string>
#include <string_view>

namespace glyph {

// Where a listing's lines go, as they are made.
class ListingStream {
public:
    virtual ~ListingStream() = default;
    // False once the lines can no longer be written.
    virtual bool write(std::string_view bytes) = 0;
};

// Standard output written as the tool goes: listing lines, or one output file's bytes, gathered
// into blocks of a few kilobytes and written when a block is full, so that no whole listing or
// file is held in memory. Every write and the final close are checked: a full disk, /dev/full or
// a failing close() is an error, never output silently cut short.
class StandardOutput final : public ListingStream {
public:
    // False (with error() set) once a write has failed; later writes do nothing.
    bool write(std::string_view bytes) override;
    // Writes what is left and closes standard output; false with `error` set on any failure so
    // far.
    bool close(std::string& error);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    bool flush();
    std::string pending_;
    std::string error_;
    static constexpr size_t kBlock = 64 * 1024;
};

// Writes `bytes` to standard output and closes it, checking every result.
bool writeStandardOutput(std::string_view bytes, std::string& error);

// Writes one line to standard error (best effort: there is nowhere left to report its failure).
void printError(const std::string& line);

} // namespace glyph
