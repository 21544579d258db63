/*
 * Opens AF_UNIX stream sockets with raw system calls and hands back the descriptor, which the
 * caller then owns and must close. A failure after the socket exists closes it before -1 is
 * returned, so no descriptor leaks.
 */
#include "rawsocket.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

namespace {

sockaddr_un addressOf(const char *path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds; the zeroed struct supplies the terminator.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

} // namespace

int listenOn(const char *path, int backlog)
{
    const sockaddr_un address = addressOf(path);
    ::unlink(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectTo(const char *path)
{
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace TestSupport
