/* Preloaded into kalvo-rip by the lookup tests: every connect() to a
   network address is written to $KALVO_CONNECT_LOG and refused, so a test
   sees each connection the program tries, wherever it goes. Local
   sockets pass. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>

int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        const char* path = getenv("KALVO_CONNECT_LOG");
        FILE* log = path ? fopen(path, "a") : NULL;
        if (log) {
            fprintf(log, "connect family %d\n", address->sa_family);
            fclose(log);
        }
        errno = ECONNREFUSED;
        return -1;
    }
    int (*real)(int, const struct sockaddr*, socklen_t) =
        (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    return real ? real(fd, address, length) : -1;
}
