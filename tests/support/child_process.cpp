/*
 * Forks, runs the body in the child and hands its result back as the exit status; the size-limited
 * variant sets its limit inside that child first.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int RunInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunWithFileSizeLimit(long bytes, const std::function<int()>& body)
{
    return RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 255;
        return body();
    });
}
