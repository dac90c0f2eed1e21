/*
 * Binds a loopback listener, closes it at once and returns its port, or 0 when binding fails.
 */
#include "tests/support/Socket.h"

namespace testnet::sock {

uint16_t UnusedPort()
{
    uint16_t port = 0;
    Close(ListenLoopback(1, port));
    return port;
}

} // namespace testnet::sock
