// clock [--server HOST[:PORT]] [--json]: how far this computer's clock is off, from a time
// server. A transit lasts about half a second; a clock a second off misses it.

#include "cli/Cli.h"

#include "platform/Json.h"
#include "platform/Sntp.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Tenths of a millisecond: below what the network lets SNTP measure, and the same digits
// in the text and in the JSON.
std::string Seconds(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", std::fabs(s) < 0.00005 ? 0.0 : s); // no "-0.0000"
    return buf;
}

std::string Joined(const std::vector<std::string>& servers)
{
    std::string text;
    for (const auto& s : servers) text += (text.empty() ? "" : ", ") + s;
    return text;
}

int RunClock(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    std::vector<std::string> servers;
    if (auto v = cli::TakeOption(args, "--server")) {
        if (!platform::ParseTimeServer(*v))
            throw cli::UsageError("bad --server \"" + *v + "\" (use HOST or HOST:PORT)");
        servers.push_back(*v);
    } else {
        servers = platform::DefaultTimeServers();
    }
    const bool json = cli::TakeFlag(args, "--json") || options.json;
    if (!args.empty()) throw cli::UsageError("clock: unknown argument \"" + args.front() + "\"");
    if (servers.empty())
        throw cli::UsageError("clock: no time server was configured at build time");

    const auto timeout = std::chrono::milliseconds(2000);
    const auto result = platform::QueryClockOffset(servers, timeout);
    if (!result) {
        std::fprintf(stderr,
                     "tiaoqiong-cli: no time server answered within 2 s (%s): the clock's "
                     "offset is unknown\n",
                     Joined(servers).c_str());
        return 1;
    }
    if (json) {
        platform::JsonWriter w;
        w.BeginObject()
            .Key("server")
            .String(result->server)
            .Key("offset_s")
            .Number(Seconds(result->offsetS))
            .Key("delay_s")
            .Number(Seconds(result->delayS))
            .EndObject();
        std::printf("%s\n", w.Text().c_str());
        return 0;
    }
    // The offset is what to add to this clock; a negative one means the clock is ahead.
    const std::string size = Seconds(std::fabs(result->offsetS));
    const char* way = result->offsetS < 0 ? "fast" : "slow";
    if (size == Seconds(0.0))
        std::printf("This computer's clock agrees with %s to 0.0001 s (round trip %s s).\n",
                    result->server.c_str(), Seconds(result->delayS).c_str());
    else
        std::printf("This computer's clock is %s s %s against %s (round trip %s s).\n",
                    size.c_str(), way, result->server.c_str(), Seconds(result->delayS).c_str());
    return 0;
}

const cli::RegisterCommand reg("clock", "clock [--server HOST[:PORT]] [--json]", &RunClock);

} // namespace
