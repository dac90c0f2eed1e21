/*
 * Implements Zone's conversions. A fixed zone simply adds or subtracts its stored minutes. A host
 * zone asks the platform clock about each instant through HostAt, which turns a UTC DateTime into
 * whole seconds since 1970. ToUtc has to guess the offset from a local reading and then checks the
 * guess against the instant it lands on. OffsetText and ParseOffset write and read the "H" and
 * "H:MM" forms of an offset.
 */
#include "orbit/Zone.h"

#include "platform/HostClock.h"

#include <charconv>
#include <cstdlib>
#include <ctime>

namespace orbit {

namespace {

// Ticks of the Unix epoch; subtracting this value gives ticks since 1970.
const int64_t kUnixEpochTicks = DateTime(1970, 1, 1).Ticks();

using platform::HostClock;

HostClock HostAt(const DateTime& utc)
{
    const int64_t ticks = utc.Ticks() - kUnixEpochTicks;
    // Floor to whole seconds, also before 1970.
    int64_t seconds = ticks / TicksPerSecond;
    // Integer division truncates toward zero, so a negative remainder needs one more step down.
    // For example, -1.5 s gives -1, which becomes -2.
    if (ticks % TicksPerSecond < 0) --seconds;
    return platform::HostClockAt(seconds);
}

} // namespace

Zone Zone::Fixed(int minutesEast)
{
    Zone z;
    z.minutes_ = minutesEast;
    return z;
}

Zone Zone::Host()
{
    platform::ReloadHostZone();
    Zone z;
    z.host_ = true;
    return z;
}

int Zone::OffsetAt(const DateTime& utc) const
{
    return host_ ? HostAt(utc).minutes : minutes_;
}

bool Zone::DaylightAt(const DateTime& utc) const
{
    return host_ && HostAt(utc).daylight;
}

int Zone::StandardOffset() const
{
    if (!host_) return minutes_;
    // Of January and July this year, the one without daylight saving (both sides of the
    // equator); the smaller offset if the host reports saving for both or neither.
    const DateTime now(kUnixEpochTicks + int64_t(std::time(nullptr)) * TicksPerSecond);
    int year, month, day;
    now.FromTicks(year, month, day);
    const HostClock jan = HostAt(DateTime(year, 1, 1));
    const HostClock jul = HostAt(DateTime(year, 7, 1));
    if (jan.daylight != jul.daylight) return jan.daylight ? jul.minutes : jan.minutes;
    return jan.minutes < jul.minutes ? jan.minutes : jul.minutes;
}

DateTime Zone::ToLocal(const DateTime& utc) const
{
    // The offset is taken at the UTC instant itself.
    return utc + Duration(int64_t(OffsetAt(utc)) * TicksPerMinute);
}

DateTime Zone::ToUtc(const DateTime& local) const
{
    const auto shift = [](int minutes) { return Duration(int64_t(minutes) * TicksPerMinute); };
    if (!host_) return local - shift(minutes_);
    // The offset in force a day before the reading is the one before any change near it.
    const int before = OffsetAt(local - Duration(TicksPerDay));
    const DateTime early = local - shift(before);
    // If the earlier offset still holds at the instant it gives, no change lies in between.
    // Otherwise the offset after the change is tried. Example: clocks move from +60 to +120 at
    // 01:00 UTC. Local 02:30 gives early 01:30 UTC, where the offset is 120. It then gives late
    // 00:30 UTC, where the offset is 60, so the skipped reading returns early.
    if (OffsetAt(early) == before) return early;
    const int after = OffsetAt(early);
    const DateTime late = local - shift(after);
    return OffsetAt(late) == after ? late : early;
}

// -330 gives "-5:30", 480 gives "8", and -30 gives "-0:30", since the sign is written separately
// from the magnitude.
std::string OffsetText(int minutes)
{
    const int magnitude = std::abs(minutes);
    std::string text = (minutes < 0 ? "-" : "") + std::to_string(magnitude / 60);
    if (magnitude % 60 != 0) {
        const int m = magnitude % 60;
        text += (m < 10 ? ":0" : ":") + std::to_string(m);
    }
    return text;
}

std::optional<int> ParseOffset(std::string_view text)
{
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    const auto number = [](std::string_view digits, int& out) {
        // Checking every character first keeps from_chars from accepting a sign inside the number.
        if (digits.empty() || digits.size() > 2) return false;
        for (char ch : digits)
            if (ch < '0' || ch > '9') return false;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
    };
    int hours = 0, minutes = 0;
    // With no colon, substr(0, npos) takes the whole rest as hours.
    const size_t colon = rest.find(':');
    if (!number(rest.substr(0, colon), hours)) return std::nullopt;
    if (colon != std::string_view::npos) {
        const std::string_view m = rest.substr(colon + 1);
        // Minutes need exactly two digits, so "5:3" and "5:" are rejected.
        if (m.size() != 2 || !number(m, minutes) || minutes > 59) return std::nullopt;
    }
    const int total = (hours * 60 + minutes) * (negative ? -1 : 1);
    // Limits the total to -720 through 840 minutes.
    if (total < -12 * 60 || total > 14 * 60) return std::nullopt;
    return total;
}

} // namespace orbit
