#include "tools/extract/StandardStreams.h"

#include "tools/extract/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace glyph {

bool writeStandardOutput(std::string_view bytes, std::string& error)
{
    if (!writeAll(STDOUT_FILENO, bytes)) {
        error = systemError("cannot write to standard output", errno);
        return false;
    }
    // A file system may report a failed write only on close.
    if (::close(STDOUT_FILENO) != 0) {
        error = systemError("cannot write to standard output", errno);
        return false;
    }
    return true;
}

void printError(const std::string& line)
{
    writeAll(STDERR_FILENO, line + "\n");
}

} // namespace glyph
