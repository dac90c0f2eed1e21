#include "platform/HostClock.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <mutex>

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

// The zone UseHostZone chose, in place of the system's setting.
std::mutex overrideMutex;
bool overrideSet = false;
DYNAMIC_TIME_ZONE_INFORMATION overrideZone{};

bool CurrentZone(DYNAMIC_TIME_ZONE_INFORMATION& zone)
{
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (overrideSet) {
            zone = overrideZone;
            return true;
        }
    }
    return GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
}

} // namespace

HostClock HostClockAt(int64_t unixSeconds)
{
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (!CurrentZone(zone)) return {};
    const HostClock standard{int(-(zone.Bias + zone.StandardBias)), false};

    FILETIME utcFt, localFt;
    SYSTEMTIME utc, local;
    if (!ToFileTime(unixSeconds, utcFt) || !FileTimeToSystemTime(&utcFt, &utc)) return standard;
    // The rules of the instant's own year (zones change their rules over the years).
    TIME_ZONE_INFORMATION year{};
    if (!GetTimeZoneInformationForYear(utc.wYear, &zone, &year) ||
        !SystemTimeToTzSpecificLocalTime(&year, &utc, &local) ||
        !SystemTimeToFileTime(&local, &localFt))
        return standard;
    const int64_t diffSeconds = (Ticks(localFt) - Ticks(utcFt)) / kFileTimeTicksPerSecond;
    const int minutes =
        int(diffSeconds >= 0 ? (diffSeconds + 30) / 60 : -((-diffSeconds + 30) / 60));
    // Daylight saving is in force when the offset is not that year's standard one.
    return {minutes, minutes != int(-(year.Bias + year.StandardBias))};
}

void ReloadHostZone()
{
    // GetDynamicTimeZoneInformation reads the current setting on every call.
}

bool UseHostZone(const char* ianaName)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    if (!ianaName) {
        overrideSet = false;
        return true;
    }
    // Windows names its zones differently; the ones the tests use (CLDR's mapping).
    static const struct {
        const char* iana;
        const wchar_t* windows;
    } names[] = {{"Europe/Berlin", L"W. Europe Standard Time"},
                 {"Australia/Adelaide", L"Cen. Australia Standard Time"},
                 {"Asia/Kolkata", L"India Standard Time"},
                 {"Asia/Shanghai", L"China Standard Time"},
                 {"UTC", L"UTC"}};
    const wchar_t* key = nullptr;
    for (const auto& n : names)
        if (std::strcmp(n.iana, ianaName) == 0) key = n.windows;
    if (!key) return false;
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD i = 0; EnumDynamicTimeZoneInformation(i, &zone) == ERROR_SUCCESS; ++i) {
        if (std::wcscmp(zone.TimeZoneKeyName, key) == 0) {
            overrideZone = zone;
            overrideSet = true;
            return true;
        }
    }
    return false;
}

} // namespace platform
