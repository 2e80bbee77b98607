/*
 * Two loopback helpers built on raw POSIX sockets. freeLoopbackPort binds to port 0 so the kernel
 * picks a free port, reads the number back and closes the socket. loopbackAnswers tries one TCP
 * connect to see whether something listens.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorvan::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<unsigned short>(port));
    return a;
}

} // namespace

// Up to 20 tries. A failed bind leaves port 0, which equals the default `other` and so leads to
// another try. OrthancServer passes its DICOM port here to get a different HTTP port.
int freeLoopbackPort(int other) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        // A failed socket() gives up at once with 0.
        if (s < 0)
            return 0;
        sockaddr_in a = loopback(0);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        if (port != other)
            return port;
    }
    return 0;
}

bool loopbackAnswers(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a = loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace sorvan::test
