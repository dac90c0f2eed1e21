// The computer clock's offset from a time server (SNTP, RFC 4330), so that replays and
// countdowns can run on the corrected time: a transit lasts about half a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ClockOffset {
    std::string server; // as asked, "host" or "host:port"
    double offsetS = 0; // server time minus this computer's time: add it to correct the clock
    double delayS = 0;  // round trip, less the server's own time
};

// The servers chosen at build time, in the order they are asked.
std::vector<std::string> DefaultTimeServers();

// "host", "host:port", "[v6]" or "[v6]:port"; nullopt for an empty host or a bad port.
struct TimeServerAddress {
    std::string host;
    uint16_t port = 123;
};
std::optional<TimeServerAddress> ParseTimeServer(std::string_view text);

// Asks the servers in turn until one gives a valid answer, all within the time-out (name
// look-ups included: a look-up that hangs is left behind). nullopt when none answered in
// time; then nothing about the clock is known and nothing should change.
std::optional<ClockOffset>
QueryClockOffset(const std::vector<std::string>& servers,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// The packet work, apart from the sockets, so that it can be checked on its own.
namespace sntp {
constexpr std::size_t kPacketSize = 48;
// 64-bit NTP timestamp (seconds since 1900 in the high 32 bits, fraction in the low).
uint64_t ToNtp(std::chrono::system_clock::time_point t);
// A client request whose transmit timestamp is `sent` (the server echoes it back).
void MakeRequest(uint64_t sent, unsigned char* packet);
// Offset and delay from a reply to the request sent at t1 and received at t4; nullopt for
// a reply that is not a valid, synchronised server answer to that request.
struct Measure {
    double offsetS, delayS;
};
std::optional<Measure> ReadReply(const unsigned char* reply, std::size_t size, uint64_t t1,
                                 uint64_t t4);
} // namespace sntp

} // namespace platform
