#include "platform/SocketOpen.h"

#include <winsock2.h>

namespace platform {

curl_socket_t OpenPrivateSocket(const curl_sockaddr& address)
{
    // Overlapped as the library's own sockets are; not inherited by started programs.
    return WSASocketW(address.family, address.socktype, address.protocol, nullptr, 0,
                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

} // namespace platform
