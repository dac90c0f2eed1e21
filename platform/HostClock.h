// The host's clock rule, in a library of its own below everything else: the core's time
// zone asks it, and the core links nothing else of the platform layer.
#pragma once

#include <cstdint>

namespace platform {

// The rule at one instant: minutes east of UTC and whether daylight saving is in force.
// Each instant gets the rule of its own date, so a list that spans a change shows both
// sides right.
struct HostClock {
    int minutes = 0;
    bool daylight = false;
};
HostClock HostClockAt(int64_t unixSeconds);
// Rereads the host's zone setting where the system caches it.
void ReloadHostZone();

// Makes this process read its clock rule from the named zone (an IANA name such as
// "Europe/Berlin"); nullptr returns to the system's setting. For tests, which check each
// system's own rules. False where the system does not know the zone; nothing changes then.
bool UseHostZone(const char* ianaName);

} // namespace platform
