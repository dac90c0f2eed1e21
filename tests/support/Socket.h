// Loopback sockets for the test servers, the same calls on POSIX and on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testnet::sock {

using Socket = std::intptr_t;
constexpr Socket kNone = -1;

// A listener on 127.0.0.1 at a port the system picks; port receives it.
Socket ListenLoopback(int backlog, uint16_t& port);
// Starts a connection to 127.0.0.1:port without waiting for it to complete.
Socket ConnectNonBlocking(uint16_t port);
// True when s has data (or a connection) within ms milliseconds.
bool WaitReadable(Socket s, int ms);
Socket Accept(Socket listener);
// Both return the byte count, or <= 0 on end or error, as recv and send do.
long Recv(Socket s, char* buffer, std::size_t size);
long Send(Socket s, const char* data, std::size_t size);
void SetNoDelay(Socket s);
// Closing then sends a reset instead of an orderly end.
void ResetOnClose(Socket s);
// Wakes a thread blocked in Accept on s.
void Shutdown(Socket s);
void Close(Socket s);
// A port on which nothing listens (bound, then released).
uint16_t UnusedPort();

} // namespace testnet::sock
