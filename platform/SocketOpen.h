// The socket libcurl connects through, opened so that a program the user starts from
// the window does not inherit it.
#pragma once

#include <curl/curl.h>

namespace platform {

curl_socket_t OpenPrivateSocket(const curl_sockaddr& address);

} // namespace platform
