#include "tests/support/Udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testnet::sock {

Socket BindUdpLoopback(uint16_t& port)
{
    // SOCK_CLOEXEC keeps the socket from being inherited by programs started with exec.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The zero-initialised port lets bind choose a free port, which getsockname then reads back.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return kNone;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

long RecvFrom(Socket s, unsigned char* buffer, std::size_t size, Peer& from)
{
    // len starts at the buffer's capacity, and recvfrom shrinks it to the real address length that
    // SendTo later passes back.
    socklen_t len = sizeof from.address;
    const long n =
        long(::recvfrom(int(s), buffer, size, 0, reinterpret_cast<sockaddr*>(from.address), &len));
    from.length = int(len);
    return n;
}

long SendTo(Socket s, const unsigned char* data, std::size_t size, const Peer& to)
{
    return long(::sendto(int(s), data, size, 0, reinterpret_cast<const sockaddr*>(to.address),
                         socklen_t(to.length)));
}

uint16_t UnusedUdpPort()
{
    uint16_t port = 0;
    // If the bind fails, port stays 0.
    Close(BindUdpLoopback(port));
    return port;
}

} // namespace testnet::sock
