#include "platform/sockets.h"

#include <sys/socket.h>
#include <unistd.h>

// The network library itself is loaded with the first request; here the system is
// asked whether it can make sockets at all.
bool InitializeSockets() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
