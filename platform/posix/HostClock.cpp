/*
 * Reports the host's UTC offset in minutes and whether daylight saving is in force at an instant,
 * using the C library's time zone, which the TZ variable overrides.
 */
#include "platform/HostClock.h"

#include <cstdlib>
#include <ctime>

namespace platform {

HostClock HostClockAt(int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    // tm_gmtoff is in seconds east of UTC, so 19800 becomes 330 minutes. A failed conversion
    // returns a default HostClock.
    return {int(local.tm_gmtoff / 60), local.tm_isdst > 0};
}

void ReloadHostZone()
{
    tzset();
}

bool UseHostZone(const char* ianaName)
{
    if (ianaName)
        setenv("TZ", ianaName, 1);
    else
        unsetenv("TZ");
    tzset();
    return true;
}

} // namespace platform
