/*
 * Output pieces gather in a buffer that is written out before it would pass kBlock, and on close.
 * The first failure is kept as text, which turns later writes away and is what close() hands back,
 * so callers may check only at the end.
 */
#include "tools/extract/StandardStreams.h"

#include "core/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace glyph {

bool StandardOutput::write(std::string_view bytes)
{
    if (failed())
        return false;
    // Flushing first keeps the order: with 10 bytes pending, a piece of 65536 makes 65546, so the
    // 10 go out before it.
    if (pending_.size() + bytes.size() > kBlock && !flush())
        return false;
    if (bytes.size() >= kBlock) { // a large piece goes out as it is
        if (!writeAll(STDOUT_FILENO, bytes))
            error_ = systemError("cannot write to standard output", errno);
        return !failed();
    }
    pending_.append(bytes);
    return true;
}

bool StandardOutput::flush()
{
    if (!pending_.empty() && !writeAll(STDOUT_FILENO, pending_))
        error_ = systemError("cannot write to standard output", errno);
    // Emptied after a failure too, so that close() does not send the same bytes again.
    pending_.clear();
    return !failed();
}

bool StandardOutput::close(std::string& error)
{
    flush();
    // A file system may report a failed write only on close.
    if (::close(STDOUT_FILENO) != 0 && !failed())
        error_ = systemError("cannot write to standard output", errno);
    error = error_;
    return !failed();
}

bool writeStandardOutput(std::string_view bytes, std::string& error)
{
    StandardOutput out;
    out.write(bytes);
    return out.close(error);
}

void printError(const std::string& line)
{
    writeAll(STDERR_FILENO, line + "\n");
}

} // namespace glyph
