#include "tests/support/Udp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace testnet::sock {

Socket BindUdpLoopback(uint16_t& port)
{
    // The function-local static runs WSAStartup exactly once per process, before this function's
    // first socket call, and its result is not checked any further.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        return kNone;
    }
    int len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // The SOCKET is stored in the portable Socket type, and RecvFrom and SendTo cast it back.
    return Socket(s);
}

long RecvFrom(Socket s, unsigned char* buffer, std::size_t size, Peer& from)
{
    // Winsock takes int lengths, so the address and buffer sizes are narrowed to int. A failed
    // receive returns a negative value that is passed through as long.
    int len = int(sizeof from.address);
    const int n = ::recvfrom(SOCKET(s), reinterpret_cast<char*>(buffer), int(size), 0,
                             reinterpret_cast<sockaddr*>(from.address), &len);
    from.length = len;
    return n;
}

long SendTo(Socket s, const unsigned char* data, std::size_t size, const Peer& to)
{
    return ::sendto(SOCKET(s), reinterpret_cast<const char*>(data), int(size), 0,
                    reinterpret_cast<const sockaddr*>(to.address), to.length);
}

uint16_t UnusedUdpPort()
{
    uint16_t port = 0;
    Close(BindUdpLoopback(port));
    return port;
}

} // namespace testnet::sock
