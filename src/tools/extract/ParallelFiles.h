#pragma once
// Work on many files on every processor the process may use.

#include <atomic>
#include <cstddef>
#include <functional>

namespace glyph {

// The processors this process may run on (its affinity mask), at least 1.
unsigned usableProcessors();

// Runs work(i) for each i from 0 to count - 1 on up to usableProcessors() threads, this one
// among them: each thread takes the next index when it has finished its last, so that indexes
// are taken in order. Once `stop` is set no further index is taken. Returns when every index
// taken is done.
void runInParallel(size_t count, const std::function<void(size_t)>& work,
                   const std::atomic<bool>& stop);

} // namespace glyph
