#pragma once
// Runs a benchmark's child process under limits, so that a crafted file that costs minutes or
// gigabytes today gives a figure instead of stalling the benchmark or the machine: killed past a
// wall-clock limit, an address-space limit (RLIMIT_AS: allocations fail instead of the machine
// running out of memory) and killed past a number of bytes written (polled from /proc/PID/io, so
// that a file crafted to make terabytes of output cannot fill the disk).

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ChildLimits {
    double seconds = 20;
    uint64_t addressSpace = uint64_t(4) << 30;
    uint64_t written = uint64_t(2) << 30;
};

struct ChildRun {
    bool started = false;
    double seconds = 0;         // wall time from the start to the exit or the kill
    uint64_t peakBytes = 0;     // peak resident memory (wait4's ru_maxrss)
    int status = 0;             // wait status
    bool killedForTime = false; // past ChildLimits::seconds
    bool killedForWrites = false;
    uint64_t written = 0; // bytes handed to write calls (wchar), as last polled
    std::string output;   // its standard output, when captured
};

// Runs argv[0] (a path) with `env`; its standard output is captured or discarded, its standard
// error discarded.
ChildRun runLimited(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const ChildLimits& limits, bool captureOutput = false);

// How the run ended: "exit 0", "signal 6 (Aborted)", "> 20 s, killed", "> 2048 MiB written,
// killed"; "not started".
std::string outcome(const ChildRun& run, const ChildLimits& limits);

// This process's environment with each NAME=value of `set` replacing or adding to it.
std::vector<std::string> environmentWith(const std::vector<std::string>& set);

} // namespace bench
