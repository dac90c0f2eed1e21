// The site's clock. Every instant the program computes is UTC; a Zone turns it into the
// wall-clock reading that texts show and back. A zone is either a fixed offset in minutes
// east of UTC (India +5:30, Nepal +5:45) or the host's rules, under which each instant gets
// the offset in force at that instant (a list across a daylight-saving change shows both
// sides right).
#pragma once

#include "orbit/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace orbit {

class Zone {
public:
    constexpr Zone() = default; // UTC
    static Zone Fixed(int minutesEast);
    static Zone Host();

    bool IsHost() const { return host_; }
    // Minutes east of UTC in force at a UTC instant.
    int OffsetAt(const DateTime& utc) const;
    // Daylight saving in force at a UTC instant (never for a fixed zone).
    bool DaylightAt(const DateTime& utc) const;
    // The offset without daylight saving: for the host, of the current year's standard time.
    int StandardOffset() const;

    // The wall-clock reading of a UTC instant, and back. A reading that occurs twice
    // (the hour repeated when clocks go back) maps to the earlier instant; one that never
    // occurs (skipped when clocks go forward) is read with the offset in force before it.
    DateTime ToLocal(const DateTime& utc) const;
    DateTime ToUtc(const DateTime& local) const;
    bool operator==(const Zone&) const = default;

private:
    bool host_ = false;
    int minutes_ = 0;
};

// Minutes as the window and the command line write an offset: "8", "-3", "5:30", "-9:30".
std::string OffsetText(int minutes);
// "H" or "H:MM" (sign on the hours, minutes 0-59), within -12:00 and +14:00.
std::optional<int> ParseOffset(std::string_view text);

} // namespace orbit
