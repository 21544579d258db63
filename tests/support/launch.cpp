// cf-launch: runs a program with standard streams a shell cannot set up
// reliably, and reports how it ended and its peak memory.
//
//   cf-launch --report <file> [--stdout <mode>] [--stdin <mode>]
//             [--pause <offset>:<ms>] [--user <name>] -- <program> [arguments...]
//
// --stdout: closed, full (/dev/full), broken-pipe (a pipe without reader),
//   packets (a sequenced-packet socket: each write of the program is one
//   packet, counted), stalling (a pipe whose reader lets the program block,
//   reads a little, then stops and continues it, over and over).
// --stdin: endless (a writer that never ends), closed, directory ("/"),
//   write-only (/dev/null opened for writing), relay (a pipe through which a
//   writer passes on cf-launch's own standard input, pausing once after
//   <offset> bytes for <ms> when --pause is given), nonblocking (the same
//   pipe, its reading end non-blocking).
// --user: the program runs as that user, with only that user's group.
//
// What the program writes in the packets and stalling modes is passed on to
// cf-launch's own standard output. The report is one JSON object:
// {"exitCode":N,"signal":N,"maxRssKb":N,"writes":N}, writes being -1 unless
// counted. The program's own exit status is never taken as the launcher's:
// cf-launch ends with 0 once the report is written, and 2 when it could not
// run the program.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    const char *report = nullptr;
    std::string stdoutMode;
    std::string stdinMode;
    long pauseAt = -1;
    int pauseMs = 0;
    const char *user = nullptr;
    char **program = nullptr;
};

int fail(const char *what)
{
    std::fprintf(stderr, "cf-launch: %s: %s\n", what, std::strerror(errno));
    return 2;
}

bool parsePause(const char *text, Options &options)
{
    char *end = nullptr;
    options.pauseAt = std::strtol(text, &end, 10);
    if (*end != ':')
        return false;
    options.pauseMs = int(std::strtol(end + 1, &end, 10));
    return *end == '\0' && options.pauseAt >= 0 && options.pauseMs >= 0;
}

bool parse(int argc, char *argv[], Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" && i + 1 < argc) {
            options.program = argv + i + 1;
            return options.report != nullptr;
        }
        if (i + 1 >= argc)
            return false;
        if (arg == "--report")
            options.report = argv[++i];
        else if (arg == "--stdout")
            options.stdoutMode = argv[++i];
        else if (arg == "--stdin")
            options.stdinMode = argv[++i];
        else if (arg == "--user")
            options.user = argv[++i];
        else if (arg != "--pause" || !parsePause(argv[++i], options))
            return false;
    }
    return false;
}

// Forks a process that runs `work` and ends; it dies with the launcher.
template <typename Work> pid_t startHelper(Work work)
{
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::signal(SIGPIPE, SIG_IGN);
        work();
        ::_exit(0);
    }
    return helper;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// A writer that keeps "y\n" coming until the reader goes, like yes(1).
void writeEndlessly(int fd)
{
    char block[64 * 1024];
    for (size_t i = 0; i < sizeof block; i += 2) {
        block[i] = 'y';
        block[i + 1] = '\n';
    }
    while (::write(fd, block, sizeof block) > 0 || errno == EINTR) {
    }
}

// Passes our own standard input on, pausing once after pauseAt bytes.
void relay(int fd, const Options &options)
{
    std::vector<char> input;
    char chunk[64 * 1024];
    ssize_t count;
    while ((count = ::read(STDIN_FILENO, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR))
        input.insert(input.end(), chunk, chunk + (count > 0 ? count : 0));
    size_t first = input.size();
    if (options.pauseAt >= 0 && size_t(options.pauseAt) < first)
        first = size_t(options.pauseAt);
    if (!writeAll(fd, input.data(), first))
        return;
    if (options.pauseAt >= 0)
        ::usleep(useconds_t(options.pauseMs) * 1000);
    writeAll(fd, input.data() + first, input.size() - first);
}

// The program's standard input, as the mode asks: a descriptor to put on it,
// -1 to close it, or STDIN_FILENO to leave ours. Writers run beside it.
bool setUpStdin(const Options &options, int &fd, std::vector<pid_t> &helpers)
{
    const std::string &mode = options.stdinMode;
    fd = STDIN_FILENO;
    if (mode.empty())
        return true;
    if (mode == "closed") {
        fd = -1;
        return true;
    }
    if (mode == "directory" || mode == "write-only") {
        fd = mode == "directory" ? ::open("/", O_RDONLY | O_DIRECTORY)
                                 : ::open("/dev/null", O_WRONLY);
        return fd >= 0;
    }
    int fds[2];
    if ((mode != "endless" && mode != "relay" && mode != "nonblocking") || ::pipe(fds) != 0)
        return false;
    const pid_t writer = startHelper([&] {
        ::close(fds[0]);
        if (mode == "endless")
            writeEndlessly(fds[1]);
        else
            relay(fds[1], options);
    });
    ::close(fds[1]);
    if (writer < 0)
        return false;
    helpers.push_back(writer);
    fd = fds[0];
    return mode != "nonblocking" || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

// The program's standard output: a descriptor to put on it, -1 to close it,
// or STDOUT_FILENO to leave ours; `ours` is the end we read, or -1.
bool setUpStdout(const std::string &mode, int &fd, int &ours)
{
    fd = STDOUT_FILENO;
    ours = -1;
    if (mode.empty())
        return true;
    if (mode == "closed") {
        fd = -1;
        return true;
    }
    if (mode == "full") {
        fd = ::open("/dev/full", O_WRONLY);
        return fd >= 0;
    }
    int fds[2];
    if (mode == "packets") {
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0)
            return false;
    } else if (mode != "broken-pipe" && mode != "stalling") {
        return false;
    } else if (::pipe(fds) != 0) {
        return false;
    }
    fd = fds[1];
    if (mode == "broken-pipe")
        ::close(fds[0]); // no reader, from the first write on
    else
        ours = fds[0];
    return true;
}

bool becomeUser(const char *name)
{
    const passwd *entry = ::getpwnam(name);
    return entry && ::setgroups(0, nullptr) == 0 && ::setgid(entry->pw_gid) == 0 &&
           ::setuid(entry->pw_uid) == 0;
}

// Puts fd on target, or closes target for -1; fd itself is closed after.
bool placeOn(int fd, int target)
{
    if (fd == target)
        return true;
    if (fd < 0)
        return ::close(target) == 0 || errno == EBADF;
    return ::dup2(fd, target) == target;
}

[[noreturn]] void runProgram(const Options &options, int stdinFd, int stdoutFd, int ours)
{
    // Killing the launcher (a test that gives up) kills the program too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (ours >= 0)
        ::close(ours);
    if (!placeOn(stdinFd, STDIN_FILENO) || !placeOn(stdoutFd, STDOUT_FILENO))
        ::_exit(fail("cannot set up the standard streams"));
    for (int fd : {stdinFd, stdoutFd})
        if (fd > STDERR_FILENO)
            ::close(fd);
    if (options.user && !becomeUser(options.user))
        ::_exit(fail(options.user));
    ::execvp(options.program[0], options.program);
    ::_exit(fail(options.program[0]));
}

struct Ending {
    int status = 0;
    rusage usage = {};
    bool ended = false;
};

// Waits for the program to end or, with WUNTRACED, to stop.
bool waitFor(pid_t child, int flags, Ending &ending)
{
    int status = 0;
    rusage usage = {};
    while (::wait4(child, &status, flags, &usage) < 0) {
        if (errno != EINTR)
            return false;
    }
    if (!WIFSTOPPED(status)) {
        ending.status = status;
        ending.usage = usage;
        ending.ended = true;
    }
    return true;
}

// Each packet is one write of the program.
long passPackets(int ours)
{
    std::vector<char> packet(4 * 1024 * 1024);
    long writes = 0;
    ssize_t count;
    while ((count = ::read(ours, packet.data(), packet.size())) > 0 ||
           (count < 0 && errno == EINTR)) {
        if (count < 0)
            continue;
        ++writes;
        if (!writeAll(STDOUT_FILENO, packet.data(), size_t(count)))
            break;
    }
    return writes;
}

// The program fills the pipe and blocks in a write; a little is read, which
// lets that write go on, and the program is then stopped and continued, so
// that the write returns having written only part of its bytes.
bool passStalling(int ours, pid_t child, Ending &ending)
{
    char chunk[16 * 1024];
    for (;;) {
        ::usleep(20 * 1000);
        const ssize_t count = ::read(ours, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return true;
        if (!writeAll(STDOUT_FILENO, chunk, size_t(count)))
            return false;
        if (ending.ended)
            continue;
        ::usleep(5 * 1000);
        if (::kill(child, SIGSTOP) != 0 || !waitFor(child, WUNTRACED, ending))
            return false;
        if (!ending.ended && ::kill(child, SIGCONT) != 0)
            return false;
    }
}

bool writeReport(const char *path, const Ending &ending, long writes)
{
    FILE *report = std::fopen(path, "w");
    if (!report)
        return false;
    const int status = ending.status;
    std::fprintf(report, "{\"exitCode\":%d,\"signal\":%d,\"maxRssKb\":%ld,\"writes\":%ld}\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0, ending.usage.ru_maxrss, writes);
    return std::fclose(report) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: cf-launch --report <file> [--stdout <mode>] [--stdin <mode>] "
                     "[--pause <offset>:<ms>] [--user <name>] -- <program> [arguments...]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<pid_t> helpers;
    int stdinFd = -1;
    int stdoutFd = -1;
    int ours = -1;
    if (!setUpStdin(options, stdinFd, helpers) || !setUpStdout(options.stdoutMode, stdoutFd, ours))
        return fail("cannot set up the standard streams");
    const pid_t child = ::fork();
    if (child < 0)
        return fail("fork");
    if (child == 0)
        runProgram(options, stdinFd, stdoutFd, ours);
    for (int fd : {stdinFd, stdoutFd})
        if (fd > STDERR_FILENO)
            ::close(fd);
    Ending ending;
    long writes = -1;
    bool passed = true;
    if (ours >= 0 && options.stdoutMode == "packets")
        writes = passPackets(ours);
    else if (ours >= 0)
        passed = passStalling(ours, child, ending);
    if (!passed)
        return fail("cannot pass the output on");
    if (!ending.ended && !waitFor(child, 0, ending))
        return fail("wait4");
    for (pid_t helper : helpers) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
    }
    return writeReport(options.report, ending, writes) ? 0 : fail(options.report);
}
