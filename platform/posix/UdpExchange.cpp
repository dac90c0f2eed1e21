/*
 * Sends one UDP request and waits for an answer the caller accepts, trying each resolved address
 * in turn. UdpExchange resolves the host, then gives each remaining address an equal share of the
 * time left before the deadline. AskOne connects a fresh socket, lets beforeSend alter the
 * request, sends it, and offers each datagram to onAnswer until one is accepted or the share runs
 * out. AddressList and Fd release the resolver list and the socket on every return.
 */
#include "platform/UdpExchange.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform {

namespace {

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList()
    {
        if (head) ::freeaddrinfo(head);
    }
};

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

int MillisecondsUntil(std::chrono::steady_clock::time_point t)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now())
            .count();
    // Rounds down to whole milliseconds and clamps a passed deadline to 0, which AskOne treats as
    // timed out.
    return ms <= 0 ? 0 : int(ms);
}

bool AskOne(const addrinfo& a, unsigned char* request, std::size_t requestSize,
            std::chrono::steady_clock::time_point until, const UdpCalls& calls)
{
    Fd s{::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC, a.ai_protocol)};
    // Connected, so the system drops datagrams from anyone but the address asked.
    if (s.fd < 0 || ::connect(s.fd, a.ai_addr, a.ai_addrlen) != 0) return false;
    // Runs once per address tried, just before its send, so the request can be rewritten for each
    // attempt.
    calls.beforeSend(request, requestSize);
    if (::send(s.fd, request, requestSize, 0) != long(requestSize)) return false;
    // recv truncates a longer datagram to these 512 bytes.
    unsigned char answer[512];
    for (;;) {
        pollfd p{s.fd, POLLIN, 0};
        const int ms = MillisecondsUntil(until);
        // A zero wait means the share is spent; poll returns 0 on timeout and a negative value on
        // error, and both end this address.
        if (ms == 0 || ::poll(&p, 1, ms) <= 0) return false;
        const long n = ::recv(s.fd, answer, sizeof answer, 0);
        if (n < 0) return false; // e.g. the port is closed (an ICMP refusal)
        // A rejected datagram keeps the loop waiting for another on the same socket within the
        // same share.
        if (calls.onAnswer(answer, std::size_t(n))) return true;
    }
}

} // namespace

bool UdpExchange(const std::string& host, uint16_t port, unsigned char* request,
                 std::size_t requestSize, std::chrono::steady_clock::time_point deadline,
                 const UdpCalls& calls)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    AddressList list;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list.head) != 0)
        return false;
    std::vector<const addrinfo*> addresses;
    for (const addrinfo* a = list.head; a; a = a->ai_next) addresses.push_back(a);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // With 3 addresses and 900 ms left, the first gets 300 ms; if it fails after 100 ms, the
        // other two split the remaining 800 ms, 400 each.
        const auto share = (deadline - now) / long(addresses.size() - i);
        if (AskOne(*addresses[i], request, requestSize, now + share, calls)) return true;
    }
    return false;
}

} // namespace platform
