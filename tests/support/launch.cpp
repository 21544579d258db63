// cf-launch: runs a program with standard streams a shell cannot set up
// reliably, and reports how it ended and its peak memory.
//
//   cf-launch --report <file> [--stdout closed|full|broken-pipe]
//             [--stdin endless] -- <program> [arguments...]
//
// The report is one JSON object: {"exitCode":N,"signal":N,"maxRssKb":N}. The
// program's own exit status is never taken as the launcher's: cf-launch ends
// with 0 once the report is written, and 2 when it could not run the program.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Options {
    const char *report = nullptr;
    std::string stdoutMode;
    bool endlessStdin = false;
    char **program = nullptr;
};

int fail(const char *what)
{
    std::fprintf(stderr, "cf-launch: %s: %s\n", what, std::strerror(errno));
    return 2;
}

bool parse(int argc, char *argv[], Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" && i + 1 < argc) {
            options.program = argv + i + 1;
            return options.report != nullptr;
        }
        if (arg == "--report" && i + 1 < argc)
            options.report = argv[++i];
        else if (arg == "--stdout" && i + 1 < argc)
            options.stdoutMode = argv[++i];
        else if (arg == "--stdin" && i + 1 < argc && std::string(argv[++i]) == "endless")
            options.endlessStdin = true;
        else
            return false;
    }
    return false;
}

// A writer that keeps "y\n" coming until the reader goes, like yes(1).
pid_t startEndlessWriter(int &readEnd)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(fds[0]);
        std::signal(SIGPIPE, SIG_IGN);
        char block[64 * 1024];
        for (size_t i = 0; i < sizeof block; i += 2) {
            block[i] = 'y';
            block[i + 1] = '\n';
        }
        while (::write(fds[1], block, sizeof block) > 0 || errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    readEnd = fds[0];
    return writer;
}

// Runs in the child, before the program replaces it.
bool setUpStdout(const std::string &mode)
{
    if (mode.empty())
        return true;
    if (mode == "closed")
        return ::close(STDOUT_FILENO) == 0;
    int fd = -1;
    if (mode == "full") {
        fd = ::open("/dev/full", O_WRONLY);
    } else if (mode == "broken-pipe") {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        ::close(fds[0]); // no reader, from the first write on
        fd = fds[1];
    }
    return fd >= 0 && ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO && ::close(fd) == 0;
}

bool writeReport(const char *path, int status, const rusage &usage)
{
    FILE *report = std::fopen(path, "w");
    if (!report)
        return false;
    std::fprintf(report, "{\"exitCode\":%d,\"signal\":%d,\"maxRssKb\":%ld}\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage.ru_maxrss);
    return std::fclose(report) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: cf-launch --report <file> [--stdout closed|full|broken-pipe] "
                             "[--stdin endless] -- <program> [arguments...]\n");
        return 2;
    }
    int stdinFd = -1;
    const pid_t writer = options.endlessStdin ? startEndlessWriter(stdinFd) : 0;
    if (writer < 0)
        return fail("cannot start the input writer");
    const pid_t child = ::fork();
    if (child < 0)
        return fail("fork");
    if (child == 0) {
        // Killing the launcher (a test that gives up) kills the program too.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if ((stdinFd >= 0 && ::dup2(stdinFd, STDIN_FILENO) != STDIN_FILENO) ||
            !setUpStdout(options.stdoutMode))
            ::_exit(fail("cannot set up the standard streams"));
        if (stdinFd >= 0)
            ::close(stdinFd);
        ::execvp(options.program[0], options.program);
        ::_exit(fail(options.program[0]));
    }
    if (stdinFd >= 0)
        ::close(stdinFd);
    int status = 0;
    rusage usage = {};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return fail("wait4");
    }
    if (writer > 0) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    return writeReport(options.report, status, usage) ? 0 : fail(options.report);
}
