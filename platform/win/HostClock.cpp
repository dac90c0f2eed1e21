#include "platform/HostClock.h"

#include <windows.h>

namespace platform {

namespace {

// FILETIME counts 100 ns from 1601-01-01 UTC.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;
constexpr int64_t kFileTimeTicksPerSecond = 10000000;

bool ToFileTime(int64_t unixSeconds, FILETIME& ft)
{
    const int64_t secs = unixSeconds + kUnixEpochInFileTimeSeconds;
    if (secs < 0 || secs > INT64_MAX / kFileTimeTicksPerSecond) return false;
    ULARGE_INTEGER v;
    v.QuadPart = uint64_t(secs * kFileTimeTicksPerSecond);
    ft.dwLowDateTime = v.LowPart;
    ft.dwHighDateTime = v.HighPart;
    return true;
}

int64_t Ticks(const FILETIME& ft)
{
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return int64_t(v.QuadPart);
}

} // namespace

HostClock HostClockAt(int64_t unixSeconds)
{
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return {};
    const HostClock standard{int(-(zone.Bias + zone.StandardBias)), false};

    FILETIME utcFt, localFt;
    SYSTEMTIME utc, local;
    if (!ToFileTime(unixSeconds, utcFt) || !FileTimeToSystemTime(&utcFt, &utc)) return standard;
    // The Ex form applies the rules of the instant's own year (zones change their rules).
    if (!SystemTimeToTzSpecificLocalTimeEx(&zone, &utc, &local) ||
        !SystemTimeToFileTime(&local, &localFt))
        return standard;
    const int64_t diffSeconds = (Ticks(localFt) - Ticks(utcFt)) / kFileTimeTicksPerSecond;
    const int minutes =
        int(diffSeconds >= 0 ? (diffSeconds + 30) / 60 : -((-diffSeconds + 30) / 60));

    // Daylight saving is in force when the offset is not the standard one of that year.
    TIME_ZONE_INFORMATION year{};
    int standardMinutes = standard.minutes;
    if (GetTimeZoneInformationForYear(utc.wYear, &zone, &year))
        standardMinutes = int(-(year.Bias + year.StandardBias));
    return {minutes, minutes != standardMinutes};
}

void ReloadHostZone()
{
    // GetDynamicTimeZoneInformation reads the current setting on every call.
}

} // namespace platform
