#include "platform/Sntp.h"

#include "platform/Text.h"
#include "platform/UdpExchange.h"

#include "buildconfig.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace sntp {

namespace {

// From 1900-01-01 (NTP's era 0) to 1970-01-01.
constexpr int64_t kUnixToNtpSeconds = 2208988800;

uint64_t Read64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

void Write64(unsigned char* p, uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xff);
}

// b - a in seconds. The difference of two timestamps taken as a signed number stays right
// across the 2036 wrap of the 32-bit seconds, as long as the clocks are within 68 years.
double Seconds(uint64_t b, uint64_t a)
{
    return double(static_cast<int64_t>(b - a)) / 4294967296.0;
}

} // namespace

uint64_t ToNtp(std::chrono::system_clock::time_point t)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
    int64_t s = ns.count() / 1000000000;
    int64_t frac = ns.count() % 1000000000;
    if (frac < 0) {
        frac += 1000000000;
        --s;
    }
    const uint64_t seconds = static_cast<uint64_t>(s + kUnixToNtpSeconds) & 0xffffffffu;
    return seconds << 32 | (static_cast<uint64_t>(frac) << 32) / 1000000000u;
}

void MakeRequest(uint64_t sent, unsigned char* packet)
{
    for (std::size_t i = 0; i < kPacketSize; ++i) packet[i] = 0;
    packet[0] = 0 << 6 | 4 << 3 | 3; // no leap warning, version 4, client
    Write64(packet + 40, sent);
}

std::optional<Measure> ReadReply(const unsigned char* reply, std::size_t size, uint64_t t1,
                                 uint64_t t4)
{
    if (size < kPacketSize) return std::nullopt;
    const int leap = reply[0] >> 6, version = reply[0] >> 3 & 7, mode = reply[0] & 7;
    const int stratum = reply[1];
    const uint64_t originate = Read64(reply + 24), t2 = Read64(reply + 32), t3 = Read64(reply + 40);
    // A server's answer to this very request (it echoes our transmit time), from a server
    // whose own clock is set: leap 3 means unsynchronised, stratum 0 a refusal ("kiss of
    // death"), above 15 nonsense.
    if (mode != 4 || version < 1 || version > 4 || leap == 3 || stratum == 0 || stratum > 15 ||
        originate != t1 || t3 == 0)
        return std::nullopt;
    const double offset = (Seconds(t2, t1) + Seconds(t3, t4)) / 2;
    const double delay = Seconds(t4, t1) - Seconds(t3, t2);
    return Measure{offset, delay < 0 ? 0.0 : delay};
}

} // namespace sntp

std::vector<std::string> DefaultTimeServers()
{
    std::vector<std::string> servers;
    const std::string list = TQ_TIME_SERVERS;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) servers.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return servers;
}

std::optional<TimeServerAddress> ParseTimeServer(std::string_view text)
{
    TimeServerAddress a;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        a.host = std::string(text.substr(1, close - 1));
        const auto rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else {
        const auto colon = text.find(':');
        // More than one colon: a bare IPv6 address, with the standard port.
        if (colon != std::string_view::npos &&
            text.find(':', colon + 1) == std::string_view::npos) {
            a.host = std::string(text.substr(0, colon));
            port = text.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        } else {
            a.host = std::string(text);
        }
    }
    if (a.host.empty()) return std::nullopt;
    for (char c : a.host)
        if (static_cast<unsigned char>(c) <= 0x20) return std::nullopt;
    if (!port.empty()) {
        const auto n = TextToInt(std::string(port));
        if (!n || *n < 1 || *n > 65535) return std::nullopt;
        a.port = static_cast<uint16_t>(*n);
    }
    return a;
}

namespace {

// What the asking thread and the caller share; the thread may outlive a caller that gave
// up waiting (a name look-up cannot be stopped), so it holds its own copy.
struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<ClockOffset> result;
};

std::optional<ClockOffset> AskServers(const std::vector<std::string>& servers,
                                      std::chrono::steady_clock::time_point deadline)
{
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const auto address = ParseTimeServer(servers[i]);
        if (!address) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // Each server gets an equal share of the time left, so a silent first one leaves
        // time for the next.
        const auto until = now + (deadline - now) / long(servers.size() - i);
        unsigned char request[sntp::kPacketSize];
        uint64_t t1 = 0;
        std::optional<sntp::Measure> measure;
        UdpCalls calls;
        calls.beforeSend = [&t1](unsigned char* packet, std::size_t) {
            t1 = sntp::ToNtp(std::chrono::system_clock::now());
            sntp::MakeRequest(t1, packet);
        };
        calls.onAnswer = [&t1, &measure](const unsigned char* answer, std::size_t size) {
            const uint64_t t4 = sntp::ToNtp(std::chrono::system_clock::now());
            measure = sntp::ReadReply(answer, size, t1, t4);
            return measure.has_value();
        };
        if (UdpExchange(address->host, address->port, request, sizeof request, until, calls) &&
            measure)
            return ClockOffset{servers[i], measure->offsetS, measure->delayS};
    }
    return std::nullopt;
}

} // namespace

std::optional<ClockOffset> QueryClockOffset(const std::vector<std::string>& servers,
                                            std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, servers, deadline] {
            auto result = AskServers(servers, deadline);
            const std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
            shared->finished = true;
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return AskServers(servers, deadline); // no thread to spare: ask here
    }
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_until(lock, deadline, [&] { return shared->finished; }))
        return std::nullopt;
    return shared->result;
}

} // namespace platform
