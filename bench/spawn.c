/* Runs one command with its standard streams on /dev/null and prints its wall
 * time in microseconds, its peak resident memory in KB and its exit status.
 * A child forked from a large process (the Python driver) inherits that
 * process's peak memory figure, so the command is started from this small one.
 * Usage: bench-spawn <program> [<argument>...] */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const int null = open("/dev/null", O_RDWR);
    if (null < 0)
        return 2;
    const long long start = now_us();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const long long wall = now_us() - start;
    printf("%lld %ld %d\n", wall, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    return 0;
}
