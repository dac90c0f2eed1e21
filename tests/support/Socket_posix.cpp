/*
 * Implements the loopback socket calls over POSIX file descriptors, widened to the integer Socket
 * type. Sockets are created close-on-exec so programs started by the tests do not inherit them.
 * ListenLoopback binds port 0 and reads back the port chosen; the other calls each wrap one system
 * call.
 */
#include "tests/support/Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testnet::sock {

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Asks the kernel which port a bind to port 0 received.
uint16_t BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

} // namespace

Socket ListenLoopback(int backlog, uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd, backlog) != 0) {
        // On a bind or listen failure the descriptor is closed so it does not leak, and port is
        // left as it was.
        if (fd >= 0) ::close(fd);
        return kNone;
    }
    port = BoundPort(fd);
    return fd;
}

Socket ConnectNonBlocking(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    // A non-blocking connect normally returns at once with EINPROGRESS; its result is not looked
    // at, and completion shows up later through poll.
    if (fd >= 0) ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

bool WaitReadable(Socket s, int ms)
{
    pollfd p{int(s), POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

Socket Accept(Socket listener)
{
    const int c = ::accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return c < 0 ? kNone : c;
}

long Recv(Socket s, char* buffer, std::size_t size)
{
    return long(::recv(int(s), buffer, size, 0));
}

long Send(Socket s, const char* data, std::size_t size)
{
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
    return long(::send(int(s), data, size, MSG_NOSIGNAL));
}

void SetNoDelay(Socket s)
{
    const int one = 1;
    ::setsockopt(int(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void ResetOnClose(Socket s)
{
    // Linger on with a zero timeout makes close discard unsent data and send a reset.
    const linger l{1, 0};
    ::setsockopt(int(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void Shutdown(Socket s)
{
    ::shutdown(int(s), SHUT_RDWR);
}

void Close(Socket s)
{
    if (s != kNone) ::close(int(s));
}

} // namespace testnet::sock
