/*
 * Threads share one atomic counter of indexes rather than fixed shares, so a thread held up by a
 * slow item leaves the rest to the others.
 */
#include "tools/extract/ParallelFiles.h"

#include <algorithm>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace glyph {

unsigned usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void runInParallel(size_t count, const std::function<void(size_t)>& work,
                   const std::atomic<bool>& stop)
{
    std::atomic<size_t> next{0};
    const auto takeAndWork = [&] {
        for (;;) {
            if (stop.load())
                return;
            const size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            work(i);
        }
    };
    const size_t threads = std::min<size_t>(usableProcessors(), count);
    // Declared after next and takeAndWork, which the helpers use by reference: the jthread
    // destructors join them first, also when work() throws on the calling thread.
    std::vector<std::jthread> helpers;
    // Counts from 1 because the calling thread works too: 8 processors and 3 items start 2
    // helpers.
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(takeAndWork);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those started do the work
        }
    }
    takeAndWork();
}

} // namespace glyph
