/*
 * Points descriptor 2 at /dev/null while an object lives; realStderr, shared by the whole process,
 * tells print() where to write. It stays STDERR_FILENO when the swap fails, so messages still go
 * there.
 */
#include "tools/extract/QuietStderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
int realStderr = STDERR_FILENO;
}

QuietStderr::QuietStderr()
{
    // The minimum of 3 keeps the copy off the standard descriptors, even if one is closed.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0 && ::dup2(null, STDERR_FILENO) >= 0)
        realStderr = saved;
    else if (saved >= 0)
        ::close(saved);
    if (null >= 0)
        ::close(null);
}

QuietStderr::~QuietStderr()
{
    if (realStderr != STDERR_FILENO) {
        ::dup2(realStderr, STDERR_FILENO);
        ::close(realStderr);
        realStderr = STDERR_FILENO;
    }
}

void QuietStderr::print(const std::string& line)
{
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(realStderr, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}
