/*
 * Runs a program under limits on time, address space and bytes written, and reports how it ended
 * and what it used. After the fork the parent loops: it waits for an event or the poll period,
 * empties the output pipe, tries to reap the child and compares its figures with the limits. A
 * child over a limit is killed, but the loop goes on until it is reaped, since the status and
 * resource usage come from that step.
 */
#include "tests/support/bench/LimitedChild.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Checks the child's writes and the clock this often while it runs.
constexpr int kPollMilliseconds = 10;

// Owns one descriptor, with -1 for none. Moving leaves the source at -1, so the descriptor is
// closed once; declaring the moves also rules out copies.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Kills and reaps the child when the run is left before it was reaped, so that no process
// outlives its benchmark.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    // Has to follow a successful wait at once: the pid may then be given to another process, which
    // the destructor would kill.
    void reaped() { pid_ = -1; }

private:
    pid_t pid_;
};

// The bytes a process has handed to write calls so far (its "wchar").
std::optional<uint64_t> bytesWritten(pid_t pid)
{
    // Lines have the form "wchar: 123", so the key read here includes the colon. Data written to
    // pipes counts too, captured output included.
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value)
        if (key == "wchar:")
            return value;
    return std::nullopt;
}

// Appends what the pipe holds now; closes it at its end.
void drain(UniqueFd& pipe, std::string& out)
{
    // Relies on the pipe being non-blocking, or read() would wait for the child; with no pipe open
    // the loop does not run.
    char buffer[4096];
    while (pipe.get() >= 0) {
        const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, size_t(n));
        else if (n == 0)
            pipe.reset();
        else if (errno != EINTR)
            return; // EAGAIN: nothing more for now
    }
}

// The result borrows the strings' storage, so they must outlive it unchanged; the closing null is
// the end mark execve() requires.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

ChildRun runLimited(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const ChildLimits& limits, bool captureOutput)
{
    ChildRun run;
    if (argv.empty())
        return run;
    // Everything the child needs is made before the fork: after it, the child makes only
    // async-signal-safe calls.
    std::vector<std::string> args = argv, vars = env;
    const std::vector<char*> argp = pointers(args), envp = pointers(vars);
    const rlimit addressSpace{rlim_t(limits.addressSpace), rlim_t(limits.addressSpace)};
    UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    UniqueFd readEnd, writeEnd;
    if (captureOutput) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return run;
        readEnd = UniqueFd(fds[0]);
        writeEnd = UniqueFd(fds[1]);
    }
    if (devNull.get() < 0)
        return run;

    // Taken before the fork: if the parent dies before prctl() takes effect, getppid() in the
    // child no longer matches and the child exits.
    const pid_t parent = ::getpid();
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        // Killed with its parent: only the parent enforces the time and output limits.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        ::setrlimit(RLIMIT_AS, &addressSpace);
        ::dup2(captureOutput ? writeEnd.get() : devNull.get(), STDOUT_FILENO);
        ::dup2(devNull.get(), STDERR_FILENO);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ChildGuard guard(pid);
    run.started = true;
    // While the parent held a write end, the pipe would not report its end after the child is
    // gone.
    writeEnd.reset();
    if (readEnd.get() >= 0)
        ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
    // Readable when the child ends, so that the wall time is not rounded up to the poll period.
    UniqueFd exited(int(::syscall(SYS_pidfd_open, pid, 0)));

    rusage usage{};
    bool killed = false;
    for (;;) {
        pollfd fds[2] = {};
        nfds_t count = 0;
        // Descriptors that are not open are left out; without a pidfd, the poll period alone sets
        // how soon the exit is noticed.
        for (const UniqueFd* fd : {&exited, &readEnd})
            if (fd->get() >= 0)
                fds[count++] = {fd->get(), POLLIN, 0};
        ::poll(fds, count, kPollMilliseconds);
        drain(readEnd, run.output);
        int status = 0;
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            run.status = status;
            guard.reaped();
            break;
        }
        // A failed reading keeps the last figure. The total is sampled, so the child can pass the
        // limit before it is stopped.
        if (const auto written = bytesWritten(pid))
            run.written = *written;
        if (killed)
            continue;
        if (std::chrono::duration<double>(Clock::now() - start).count() > limits.seconds)
            killed = run.killedForTime = true;
        else if (run.written > limits.written)
            killed = run.killedForWrites = true;
        if (killed)
            ::kill(pid, SIGKILL);
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Collects output written between the last drain and the exit.
    drain(readEnd, run.output);
    // Linux gives ru_maxrss in KiB.
    run.peakBytes = uint64_t(usage.ru_maxrss) * 1024;
    return run;
}

std::string outcome(const ChildRun& run, const ChildLimits& limits)
{
    char text[96];
    if (!run.started)
        return "not started";
    // The kill flags come first, because the status of a killed child would otherwise read as
    // signal 9.
    if (run.killedForTime)
        std::snprintf(text, sizeof text, "> %g s, killed", limits.seconds);
    else if (run.killedForWrites)
        std::snprintf(text, sizeof text, "> %llu MiB written, killed",
                      (unsigned long long)(limits.written >> 20));
    else if (WIFEXITED(run.status))
        std::snprintf(text, sizeof text, "exit %d%s", WEXITSTATUS(run.status),
                      WEXITSTATUS(run.status) == 127 ? " (not started?)" : "");
    else if (WIFSIGNALED(run.status))
        std::snprintf(text, sizeof text, "signal %d (%s)", WTERMSIG(run.status),
                      strsignal(WTERMSIG(run.status)));
    else
        std::snprintf(text, sizeof text, "wait status %d", run.status);
    return text;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& set)
{
    // Names are compared whole, so setting "LANG=C" drops an inherited "LANG=de" but keeps
    // "LANGUAGE=de".
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : set)
            replaced = replaced || nameOf(s) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

} // namespace bench
