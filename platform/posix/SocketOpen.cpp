/*
 * Opens a socket for a curl address, closed on exec so started programs never inherit it.
 */
#include "platform/SocketOpen.h"

#include <sys/socket.h>

namespace platform {

curl_socket_t OpenPrivateSocket(const curl_sockaddr& address)
{
    return ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
}

} // namespace platform
