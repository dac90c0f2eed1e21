// The SNTP answers that must be refused, and the offset and delay read from a good one.

#include "platform/Sntp.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using platform::sntp::kPacketSize;

// Big-endian: p[7] gets the lowest byte and p[0] the highest.
void Write64(unsigned char* p, uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xff);
}

// Timestamps are 32.32 fixed point, so one second is 2^32.
constexpr uint64_t kSecond = uint64_t(1) << 32;

struct Reply {
    unsigned char bytes[kPacketSize] = {};
    Reply(uint64_t t1, uint64_t t2, uint64_t t3)
    {
        // Leap indicator 0, version 4, mode 4 (server); stratum 2. Bytes 24, 32 and 40 hold the
        // echoed origin, receive and transmit times.
        bytes[0] = 0 << 6 | 4 << 3 | 4;
        bytes[1] = 2;
        Write64(bytes + 24, t1);
        Write64(bytes + 32, t2);
        Write64(bytes + 40, t3);
    }
};

TEST(Sntp, OffsetAndDelayFromTheFourTimes)
{
    // Sent at 10 s, the server 2.5 s ahead received it 0.1 s later and held it 0.2 s;
    // back after another 0.1 s.
    const uint64_t t1 = 10 * kSecond;
    // With t2 = t1+2.6, t3 = t1+2.8 and t4 = t1+0.4: offset = ((t2−t1)+(t3−t4))/2 = (2.6+2.4)/2 =
    // 2.5, and delay = (t4−t1)−(t3−t2) = 0.4−0.2 = 0.2.
    const uint64_t t2 = t1 + kSecond / 10 + 5 * kSecond / 2;
    const uint64_t t3 = t2 + kSecond / 5;
    const uint64_t t4 = t1 + 2 * kSecond / 5;
    const Reply r(t1, t2, t3);
    const auto m = platform::sntp::ReadReply(r.bytes, kPacketSize, t1, t4);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->offsetS, 2.5, 1e-9);
    EXPECT_NEAR(m->delayS, 0.2, 1e-9);
}

TEST(Sntp, OffsetAcrossTheWrapOf2036)
{
    // This clock just before the 32-bit seconds wrap, the server 1.5 s later, past it.
    const auto before = std::chrono::system_clock::time_point(std::chrono::seconds(2085978495));
    const uint64_t t1 = platform::sntp::ToNtp(before);
    // The seconds field is at its maximum here and wraps to 0 for the server time.
    EXPECT_EQ(t1 >> 32, 0xffffffffu);
    const uint64_t server = platform::sntp::ToNtp(before + std::chrono::milliseconds(1500));
    EXPECT_EQ(server >> 32, 0u);
    const Reply r(t1, server, server);
    const auto m = platform::sntp::ReadReply(r.bytes, kPacketSize, t1, t1);
    ASSERT_TRUE(m);
    // The difference must be taken modulo 2^64 and read as signed, so it comes out +1.5 s rather
    // than nearly −2^32 s.
    EXPECT_NEAR(m->offsetS, 1.5, 1e-6);
}

TEST(Sntp, RefusesAnswersThatAreNotAValidReplyToThisRequest)
{
    const uint64_t t1 = 100 * kSecond, t4 = t1 + kSecond / 100;
    struct Case {
        const char* what;
        int byte, value;
    };
    const Case cases[] = {
        {"client mode", 0, 0 << 6 | 4 << 3 | 3},
        {"unsynchronised server (leap 3)", 0, 3 << 6 | 4 << 3 | 4},
        {"kiss of death (stratum 0)", 1, 0},
        {"stratum above 15", 1, 16},
        {"another request's time echoed", 31, 1},
        {"no transmit time", -1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid reply, so exactly one thing is wrong with it.
        Reply r(t1, t1, t1);
        // Byte 31 is the last byte of the echoed origin time, so changing it means the reply no
        // longer echoes t1. A byte of -1 means the transmit time is cleared instead.
        if (c.byte >= 0)
            r.bytes[c.byte] = static_cast<unsigned char>(c.value);
        else
            Write64(r.bytes + 40, 0);
        EXPECT_FALSE(platform::sntp::ReadReply(r.bytes, kPacketSize, t1, t4)) << c.what;
    }
    const Reply good(t1, t1, t1);
    // One byte short is refused even though the content is valid.
    EXPECT_FALSE(platform::sntp::ReadReply(good.bytes, kPacketSize - 1, t1, t4)) << "short";
}

TEST(Sntp, ServerTexts)
{
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    // Without a port, 123 is used. Brackets set off an IPv6 address from its port, and a bare
    // address with colons is not split.
    const Case cases[] = {
        {"cn.pool.ntp.org", "cn.pool.ntp.org", 123},
        {"127.0.0.1:4123", "127.0.0.1", 4123},
        {"[::1]:4123", "::1", 4123},
        {"[::1]", "::1", 123},
        {"fe80::1", "fe80::1", 123},
    };
    for (const Case& c : cases) {
        const auto a = platform::ParseTimeServer(c.text);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port) << c.text;
    }
    EXPECT_EQ(platform::DefaultTimeServers().size() >= 1, true);
}

} // namespace
