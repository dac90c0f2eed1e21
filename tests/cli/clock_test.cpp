// The clock command against real servers on loopback: Debian's chronyd, and a server of
// the test's own that runs three seconds ahead.

#include "platform/Files.h"
#include "platform/Sntp.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/Spawn.h"
#include "tests/support/Udp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using clitest::Outcome;

class ClockTest : public clitest::CliFixture {
protected:
    ClockTest() : CliFixture("tq_clock_") {}

    Outcome Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--data", dir_.string()});
        return Run(args);
    }
};

// The number after "key": in a JSON text, 1e9 when there is none.
double JsonNumber(const std::string& json, const std::string& key)
{
    const std::string name = "\"" + key + "\":";
    const size_t at = json.find(name);
    if (at == std::string::npos) return 1e9;
    const char* start = json.c_str() + at + name.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end == start ? 1e9 : v;
}

// The seconds in "clock is S s slow", 1e9 when the text has none.
double SlowSeconds(const std::string& text)
{
    const std::string lead = "clock is ";
    const size_t at = text.find(lead);
    if (at == std::string::npos) return 1e9;
    const char* start = text.c_str() + at + lead.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end != start && std::string(end).rfind(" s slow", 0) == 0 ? v : 1e9;
}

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

// A server whose clock runs `ahead` of this computer's and that holds each request for a
// while before answering (what the delay must leave out). Before the true answer it sends
// a stale one, for another request, three minutes further off, which must be ignored.
class AheadServer {
public:
    explicit AheadServer(std::chrono::milliseconds ahead) : ahead_(ahead)
    {
        socket_ = testnet::sock::BindUdpLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~AheadServer()
    {
        stop_ = true;
        thread_.join();
        testnet::sock::Close(socket_);
    }
    uint16_t Port() const { return port_; }

private:
    void Serve()
    {
        while (!stop_) {
            if (!testnet::sock::WaitReadable(socket_, 50)) continue;
            unsigned char q[256];
            testnet::sock::Peer peer;
            const long n = testnet::sock::RecvFrom(socket_, q, sizeof q, peer);
            if (n < 48) continue;
            const auto received = std::chrono::system_clock::now() + ahead_;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            unsigned char a[48] = {};
            a[0] = 0 << 6 | 4 << 3 | 4;
            a[1] = 2;
            Write64(a + 24, Read64(q + 40) + 1); // not our request's time
            Write64(a + 32, platform::sntp::ToNtp(received + std::chrono::minutes(3)));
            Write64(a + 40, platform::sntp::ToNtp(received + std::chrono::minutes(3)));
            testnet::sock::SendTo(socket_, a, sizeof a, peer);
            Write64(a + 24, Read64(q + 40));
            Write64(a + 32, platform::sntp::ToNtp(received));
            Write64(a + 40, platform::sntp::ToNtp(std::chrono::system_clock::now() + ahead_));
            testnet::sock::SendTo(socket_, a, sizeof a, peer);
        }
    }

    std::chrono::milliseconds ahead_;
    testnet::sock::Socket socket_ = testnet::sock::kNone;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ClockTest, ServerThreeSecondsAheadGivesPlusThree)
{
    AheadServer server(std::chrono::milliseconds(3000));
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());

    const Outcome json = Cli({"clock", "--server", address, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"server\":\"" + address + "\""), std::string::npos) << json.out;
    EXPECT_NEAR(JsonNumber(json.out, "offset_s"), 3.0, 0.05) << json.out;
    EXPECT_LT(JsonNumber(json.out, "delay_s"), 0.05) << json.out; // the 0.3 s hold left out

    // In words: a clock behind the server is slow.
    const Outcome text = Cli({"clock", "--server", address});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NEAR(SlowSeconds(text.out), 3.0, 0.05) << text.out;
}

TEST_F(ClockTest, NothingListeningSaysSoWithinTwoSeconds)
{
    // A closed port (refused at once) and a server that never answers (a silent wait).
    uint16_t silentPort = 0;
    const testnet::sock::Socket silent = testnet::sock::BindUdpLoopback(silentPort);
    for (const std::string& address :
         {"127.0.0.1:" + std::to_string(testnet::sock::UnusedUdpPort()),
          "127.0.0.1:" + std::to_string(silentPort)}) {
        const Outcome r = Cli({"clock", "--server", address});
        EXPECT_EQ(r.code, 1) << address;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("no time server answered within 2 s"), std::string::npos) << r.err;
        EXPECT_LT(r.seconds, 2.5) << address; // 2 s, and the program's start and end
    }
    testnet::sock::Close(silent);
}

TEST_F(ClockTest, BadServerTextIsAUsageError)
{
    for (const char* bad : {"", ":123", "host:", "host:0", "host:70000", "host:x", "[::1"}) {
        const Outcome r = Cli({"clock", "--server", bad});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.err.find("bad --server"), std::string::npos) << bad << ": " << r.err;
    }
}

// Debian's chrony serving its own clock (this computer's) on a loopback port: the offset
// is zero but for the measurement.
TEST_F(ClockTest, LoopbackChronyAgreesWithThisClock)
{
    const fs::path chronyd = "/usr/sbin/chronyd";
    if (!fs::exists(chronyd)) GTEST_SKIP() << "chrony is not installed";
    const uint16_t port = testnet::sock::UnusedUdpPort();
    const fs::path conf = dir_ / "chrony.conf", pid = dir_ / "chronyd.pid";
    {
        std::ofstream c(conf);
        c << "port " << port << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\n"
          << "local stratum 8\ncmdport 0\npidfile " << pid.string() << "\ndriftfile "
          << (dir_ / "drift").string() << "\n";
    }
    // -x: leave the system clock alone; it forks and leaves its id in the pid file.
    const int started = testproc::Run({chronyd.string(), "-f", conf.string(), "-x", "-u", "root"},
                                      dir_ / "chrony.out", dir_ / "chrony.err");
    if (started != 0)
        GTEST_SKIP() << "chronyd did not start: "
                     << platform::ReadFileBytes(dir_ / "chrony.err").value_or("");
    for (int i = 0; i < 50 && !fs::exists(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string id = platform::ReadFileBytes(pid).value_or("");
    ASSERT_FALSE(id.empty());
    struct Stop {
        std::string id;
        fs::path dir;
        ~Stop()
        {
            testproc::Run({"/bin/kill", id.substr(0, id.find('\n'))}, dir / "kill.out",
                          dir / "kill.err");
        }
    } stop{id, dir_};

    const std::string address = "127.0.0.1:" + std::to_string(port);
    const Outcome r = Cli({"clock", "--server", address, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_LT(std::abs(JsonNumber(r.out, "offset_s")), 0.05) << r.out;
    EXPECT_LT(JsonNumber(r.out, "delay_s"), 0.05) << r.out;
}

} // namespace
