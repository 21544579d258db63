// Plain Unix-domain sockets, for peers that misbehave below what Qt allows.
#pragma once

namespace TestSupport {

// A socket listening on the path (an old one there is removed first), or -1.
int listenOn(const char *path, int backlog);
// A socket connected to the path, or -1.
int connectTo(const char *path);

} // namespace TestSupport
