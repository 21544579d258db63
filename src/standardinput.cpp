// Standard input: reading its bytes, where a read that fails is a result of its own.
#include "customfieldsadaptor.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace CFAdaptor {

namespace {

// Waits until standard input has bytes or its end again: a pipe left
// non-blocking by whoever made it must be read whole all the same.
bool waitForStandardInput()
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&input, 1, -1);
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

} // namespace

qint64 readStandardInputChunk(char *buffer, qint64 size, QString &failure)
{
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, size_t(size));
        if (count >= 0)
            return count;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitForStandardInput())
            continue;
        failure = QStringLiteral("Unable to read standard input: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
}

} // namespace CFAdaptor
