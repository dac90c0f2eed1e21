/*
 * Sends one UDP request with Winsock and waits for an answer the caller accepts, trying each
 * resolved address in turn within one deadline. UdpExchange starts Winsock for the call, resolves
 * the host and gives each remaining address an equal share of the time left. AskOne opens a
 * connected socket that started programs do not inherit, lets beforeSend alter the request, sends
 * it, and offers each datagram to onAnswer. Winsock, AddressList and Sock undo their setup on
 * every return.
 */
#include "platform/UdpExchange.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <vector>

namespace platform {

namespace {

struct Winsock {
    bool ok;
    Winsock()
    {
        WSADATA data;
        // Version 2.2 is asked for. Each successful start is paired with one cleanup in the
        // destructor, so nested or repeated calls stay balanced.
        ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock()
    {
        if (ok) WSACleanup();
    }
};

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList()
    {
        if (head) freeaddrinfo(head);
    }
};

struct Sock {
    SOCKET s;
    ~Sock()
    {
        if (s != INVALID_SOCKET) closesocket(s);
    }
};

int MillisecondsUntil(std::chrono::steady_clock::time_point t)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now())
            .count();
    return ms <= 0 ? 0 : int(ms);
}

bool AskOne(const addrinfo& a, unsigned char* request, std::size_t requestSize,
            std::chrono::steady_clock::time_point until, const UdpCalls& calls)
{
    // Not inherited by programs the window starts.
    Sock s{WSASocketW(a.ai_family, a.ai_socktype, a.ai_protocol, nullptr, 0,
                      WSA_FLAG_NO_HANDLE_INHERIT)};
    // Connecting makes Winsock discard datagrams from other senders and lets a refusal from the
    // port show up in recv.
    if (s.s == INVALID_SOCKET || connect(s.s, a.ai_addr, int(a.ai_addrlen)) != 0) return false;
    calls.beforeSend(request, requestSize);
    if (send(s.s, reinterpret_cast<const char*>(request), int(requestSize), 0) != int(requestSize))
        return false;
    // A datagram longer than this buffer makes recv fail with WSAEMSGSIZE instead of returning a
    // short count, which ends this address.
    char answer[512];
    for (;;) {
        WSAPOLLFD p{s.s, POLLRDNORM, 0};
        const int ms = MillisecondsUntil(until);
        // A zero wait means the share is spent; WSAPoll returns 0 on timeout and a negative value
        // on error.
        if (ms == 0 || WSAPoll(&p, 1, ms) <= 0) return false;
        const int n = recv(s.s, answer, int(sizeof answer), 0);
        if (n < 0) return false; // e.g. WSAECONNRESET: the port is closed
        if (calls.onAnswer(reinterpret_cast<const unsigned char*>(answer), std::size_t(n)))
            return true;
    }
}

} // namespace

bool UdpExchange(const std::string& host, uint16_t port, unsigned char* request,
                 std::size_t requestSize, std::chrono::steady_clock::time_point deadline,
                 const UdpCalls& calls)
{
    Winsock winsock;
    // Without Winsock no socket call can work, so the exchange fails at once.
    if (!winsock.ok) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    AddressList list;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list.head) != 0)
        return false;
    std::vector<const addrinfo*> addresses;
    for (const addrinfo* a = list.head; a; a = a->ai_next) addresses.push_back(a);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // With 2 addresses and 5 s left, the first may use 2.5 s, and whatever it leaves goes to
        // the second.
        const auto share = (deadline - now) / long(addresses.size() - i);
        if (AskOne(*addresses[i], request, requestSize, now + share, calls)) return true;
    }
    return false;
}

} // namespace platform
