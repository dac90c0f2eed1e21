/*
 * Implements the loopback socket calls with Winsock, storing each SOCKET handle in the integer
 * Socket type and mapping INVALID_SOCKET to kNone. Winsock is started on the first socket created,
 * and sockets are made non-inheritable so child processes do not hold them open. Buffer sizes are
 * narrowed to int, as Winsock's recv and send take them.
 */
#include "tests/support/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace testnet::sock {

namespace {

// Winsock wants starting once per process before the first socket; a test server may
// come before anything in the program under test has done it.
void StartWinsock()
{
    // The function-local static runs WSAStartup exactly once, even when several threads create
    // their first sockets together.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

SOCKET Raw(Socket s)
{
    return SOCKET(s);
}

Socket Wrap(SOCKET s)
{
    return s == INVALID_SOCKET ? kNone : Socket(s);
}

SOCKET NewSocket()
{
    StartWinsock();
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

} // namespace

Socket ListenLoopback(int backlog, uint16_t& port)
{
    const SOCKET s = NewSocket();
    if (s == INVALID_SOCKET) return kNone;
    sockaddr_in a = Loopback(0);
    int len = sizeof a;
    // getsockname after bind reports the port the system chose for port 0; if any of the three
    // steps fails, the socket is closed before returning kNone.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::closesocket(s);
        return kNone;
    }
    port = ntohs(a.sin_port);
    return Wrap(s);
}

Socket ConnectNonBlocking(uint16_t port)
{
    const SOCKET s = NewSocket();
    if (s == INVALID_SOCKET) return kNone;
    // FIONBIO makes connect return immediately, normally with WSAEWOULDBLOCK, which is not
    // checked; completion is seen later through WSAPoll.
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    sockaddr_in a = Loopback(port);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return Wrap(s);
}

bool WaitReadable(Socket s, int ms)
{
    // POLLRDNORM signals both readable data and a pending connection on a listener.
    WSAPOLLFD p{Raw(s), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, ms) > 0;
}

Socket Accept(Socket listener)
{
    return Wrap(::accept(Raw(listener), nullptr, nullptr));
}

long Recv(Socket s, char* buffer, std::size_t size)
{
    return ::recv(Raw(s), buffer, int(size), 0);
}

long Send(Socket s, const char* data, std::size_t size)
{
    return ::send(Raw(s), data, int(size), 0);
}

void SetNoDelay(Socket s)
{
    const BOOL one = TRUE;
    ::setsockopt(Raw(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

void ResetOnClose(Socket s)
{
    const linger l{1, 0};
    ::setsockopt(Raw(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
}

void Shutdown(Socket s)
{
    ::shutdown(Raw(s), SD_BOTH);
}

void Close(Socket s)
{
    if (s != kNone) ::closesocket(Raw(s));
}

} // namespace testnet::sock
