// The controller board: fixed paths are real, commands are the board's own programs.
#include "platform/platform.h"
#include "platform/platform_real.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace NPlatform {

std::string Path(const std::string& fixedPath)
{
    return fixedPath;
}

timespec WallClock()
{
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

std::uint64_t MonotonicUs()
{
    return Real::MonotonicUs();
}

bool SyncToStorage(int fd)
{
    return ::fsync(fd) == 0;
}

bool SetWallClock(time_t seconds)
{
    // The microseconds stay zero, so the clock lands on the start of the given second.
    timeval tv{};
    tv.tv_sec = seconds;
    return ::settimeofday(&tv, nullptr) == 0;
}

namespace {

void CloseIfOpen(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        // The -1 makes a second close of the same variable do nothing, which the cleanup paths
        // rely on.
        fd = -1;
    }
}

// Feeds the input and collects the output without deadlocking on full pipes.
void Exchange(int toChild, int fromChild, const std::string* input, std::string* output)
{
    std::size_t written = 0;
    char buffer[512];
    while (toChild >= 0 || fromChild >= 0) {
        pollfd fds[2];
        int n = 0;
        if (toChild >= 0) fds[n++] = {toChild, POLLOUT, 0};
        if (fromChild >= 0) fds[n++] = {fromChild, POLLIN, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // Hang-up and error conditions also set revents, so they reach the read or write
            // below, which then closes that end.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == toChild) {
                ssize_t w = ::write(toChild, input->data() + written, input->size() - written);
                if (w < 0 && errno == EINTR) continue;
                if (w > 0) written += static_cast<std::size_t>(w);
                // Closing the input is how the child sees end of file. Empty input gets there at
                // once: 0 bytes written already meets a size of 0.
                if (w < 0 || written >= input->size()) CloseIfOpen(toChild);
            } else {
                ssize_t r = ::read(fromChild, buffer, sizeof buffer);
                // A signal must not cut the output short.
                if (r < 0 && errno == EINTR) continue;
                if (r > 0) output->append(buffer, static_cast<std::size_t>(r));
                else CloseIfOpen(fromChild);
            }
        }
    }
    CloseIfOpen(toChild);
    CloseIfOpen(fromChild);
}

}  // namespace

// Returns the child's exit code, or -1 when it could not be started or did not exit normally. A
// null input or output leaves the child with the caller's own stdin or stdout. argv[0] must be a
// path, as execv does not search PATH.
int RunCommand(const std::vector<std::string>& argv, const std::string* input, std::string* output)
{
    if (argv.empty()) return -1;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (input && ::pipe2(in, O_CLOEXEC) != 0) return -1;
    if (output && ::pipe2(out, O_CLOEXEC) != 0) {
        CloseIfOpen(in[0]);
        CloseIfOpen(in[1]);
        return -1;
    }
    // The child tells a failed exec through this pipe; a successful exec closes it.
    int execError[2] = {-1, -1};
    if (::pipe2(execError, O_CLOEXEC) != 0) {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) CloseIfOpen(*fd);
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid == 0) {
        // dup2 does not copy the close-on-exec flag, so the standard streams survive the exec
        // while the original pipe ends close.
        if (input) ::dup2(in[0], STDIN_FILENO);
        if (output) ::dup2(out[1], STDOUT_FILENO);
        ::execv(args[0], args.data());
        const int error = errno;
        [[maybe_unused]] ssize_t w = ::write(execError[1], &error, sizeof error);
        ::_exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, its reads on that
    // pipe would never see end of file.
    CloseIfOpen(in[0]);
    CloseIfOpen(out[1]);
    CloseIfOpen(execError[1]);
    if (pid < 0) {
        CloseIfOpen(in[1]);
        CloseIfOpen(out[0]);
        CloseIfOpen(execError[0]);
        return -1;
    }
    int error = 0;
    ssize_t r;
    // Blocks until the exec is decided: 0 bytes means the pipe closed on success, and an errno
    // value means it failed.
    while ((r = ::read(execError[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    CloseIfOpen(execError[0]);
    const bool fExecFailed = r > 0;
    if (fExecFailed) {
        // Not run: the child ends at once and reads nothing.
        CloseIfOpen(in[1]);
        CloseIfOpen(out[0]);
    }
    // A reader that stops early must not kill us with SIGPIPE.
    struct sigaction ignore{}, previous{};
    // Ignored only after the fork, so the new program does not inherit the setting; a write to a
    // closed pipe then fails with EPIPE and Exchange closes that end.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    Exchange(in[1], out[0], input, output);
    ::sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // Exit code 3 returns 3, and death by a signal returns -1. A program that itself exits with
    // 127 still returns 127, because a failed exec is known from the pipe.
    if (fExecFailed || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace NPlatform
