/* The floor for one exchange: connects to the agent socket, sends the request
 * read from the file named first, and prints the reply once it is one whole
 * JSON object. Usage: bench-exchange <request-file> [<socket>] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int reply_complete(const char *bytes, size_t size)
{
    int depth = 0, in_string = 0, escaped = 0, started = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (in_string) {
            if (escaped)
                escaped = 0;
            else if (c == '\\')
                escaped = 1;
            else if (c == '"')
                in_string = 0;
        } else if (c == '"') {
            in_string = 1;
        } else if (c == '{' || c == '[') {
            ++depth;
            started = 1;
        } else if (c == '}' || c == ']') {
            if (--depth == 0 && started)
                return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    FILE *file = fopen(argv[1], "rb");
    if (!file)
        return 2;
    static char request[1 << 16];
    const size_t request_size = fread(request, 1, sizeof request, file);
    fclose(file);

    struct sockaddr_un address = {.sun_family = AF_UNIX};
    strncpy(address.sun_path, argc > 2 ? argv[2] : "/tmp/cfipc0", sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr *)&address, sizeof address) != 0)
        return 1;
    if (write(fd, request, request_size) != (ssize_t)request_size)
        return 1;

    size_t size = 0, capacity = 1 << 16;
    char *reply = malloc(capacity);
    for (;;) {
        if (size == capacity && !(reply = realloc(reply, capacity *= 2)))
            return 1;
        const ssize_t got = read(fd, reply + size, capacity - size);
        if (got <= 0)
            return 1;
        size += (size_t)got;
        /* Like the tool, look at the whole buffer again after each read. */
        if (reply_complete(reply, size))
            break;
    }
    fwrite(reply, 1, size, stdout);
    fputc('\n', stdout);
    free(reply);
    close(fd);
    return 0;
}
