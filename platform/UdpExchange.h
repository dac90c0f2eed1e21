// One UDP request and its answer, the system's sockets behind it (posix/, win/).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Called just before the request goes out (it may stamp the request) and with each datagram
// that comes back from the address asked (true: the answer sought, stop waiting). Both run
// right beside the socket calls, so the times they take are as close to the wire as this
// side can get them.
struct UdpCalls {
    std::function<void(unsigned char* request, std::size_t size)> beforeSend;
    std::function<bool(const unsigned char* answer, std::size_t size)> onAnswer;
};

// Looks host up and asks its addresses in turn, each getting an equal share of the time
// left, until one gives the answer sought. False when none did before the deadline.
bool UdpExchange(const std::string& host, uint16_t port, unsigned char* request,
                 std::size_t requestSize, std::chrono::steady_clock::time_point deadline,
                 const UdpCalls& calls);

} // namespace platform
