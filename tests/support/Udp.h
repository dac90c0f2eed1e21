// Loopback UDP sockets for the test servers, the same calls on POSIX and on Windows.
#pragma once

#include "tests/support/Socket.h"

namespace testnet::sock {

// Whom a datagram came from, to answer it.
struct Peer {
    unsigned char address[128];
    int length = 0;
};

// A UDP socket on 127.0.0.1 at a port the system picks; port receives it.
Socket BindUdpLoopback(uint16_t& port);
long RecvFrom(Socket s, unsigned char* buffer, std::size_t size, Peer& from);
long SendTo(Socket s, const unsigned char* data, std::size_t size, const Peer& to);
// A UDP port on 127.0.0.1 on which nothing listens (bound, then released).
uint16_t UnusedUdpPort();

} // namespace testnet::sock
