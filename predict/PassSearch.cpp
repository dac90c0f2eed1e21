#include "predict/PassSearch.h"

#include "platform/FrameworkDate.h"
#include "platform/Text.h"
#include "tracking/TrackingState.h"

#include <cmath>

namespace predict {

using orbit::DateTime;

namespace {

constexpr int kMinuteSteps = 14400;
const orbit::Duration kMinute(orbit::TicksPerMinute);
const orbit::Duration kSecond(orbit::TicksPerSecond);

} // namespace

astro::Site SiteOf(const tracking::TrackingState& s)
{
    return astro::Site{s.siteLongitude, s.siteLatitude, s.siteAltitude, s.zoneHours};
}

SearchContext ContextOf(tracking::TrackingState& s)
{
    return SearchContext{*s.sgp4, *s.observer, SiteOf(s), s.standardMagnitude, s.targetSize};
}

DateTime FindRise(const SearchContext& c, DateTime t)
{
    for (int i = 0; i < kMinuteSteps && c.Elevation(t) >= 0.0; ++i) t = t - kMinute;
    for (int i = 0; i < 60 && c.Elevation(t) < 0.0; ++i) t = t + kSecond;
    return t;
}

DateTime FindSet(const SearchContext& c, DateTime t)
{
    for (int i = 0; i < kMinuteSteps && c.Elevation(t) <= 0.0; ++i) t = t - kMinute;
    for (int i = 0; i < 60 && c.Elevation(t) > 0.0; ++i) t = t + kSecond;
    return t;
}

DateTime FindCulmination(const SearchContext& c, DateTime t, double& elevation)
{
    double previous = c.Elevation(t);
    for (int i = 1; i < kMinuteSteps; ++i) {
        const DateTime next = t + kMinute;
        const double e = c.Elevation(next);
        if (e < previous) break;
        t = next;
        previous = e;
    }
    // t is the last minute that did not decrease; the maximum lies within a minute of it.
    t = t - kMinute;
    previous = c.Elevation(t);
    for (int i = 0; i < 120; ++i) {
        const DateTime next = t + kSecond;
        const double e = c.Elevation(next);
        if (e < previous) break;
        t = next;
        previous = e;
    }
    elevation = previous;
    return t;
}

DateTime FindRisingTen(const SearchContext& c, DateTime rise)
{
    DateTime t = rise;
    for (int i = 0; i < kMinuteSteps; ++i) {
        t = t + kMinute;
        const double e = c.Elevation(t);
        if (e > kTenDegrees) {
            t = t - kMinute;
            break;
        }
        if (e < 0.0) {
            t = rise;
            break;
        }
    }
    for (int i = 0; i < 600 && c.Elevation(t) <= kTenDegrees; ++i) t = t + kSecond;
    return t;
}

DateTime FindFallingTen(const SearchContext& c, DateTime set)
{
    // The set moment itself lies just below the horizon: step back before testing.
    DateTime t = set;
    for (int i = 0; i < kMinuteSteps; ++i) {
        t = t - kMinute;
        const double e = c.Elevation(t);
        if (e > kTenDegrees || e < 0.0) break;
    }
    for (int i = 0; i < 600 && c.Elevation(t) >= kTenDegrees; ++i) t = t + kSecond;
    return t;
}

astro::SphericalPosition StationPosition(const SearchContext& c, const DateTime& utc)
{
    const orbit::GeodeticPoint p = orbit::SubSatellitePoint(c.sgp4, utc);
    const long double lonDeg = orbit::RadiansToDegrees(p.longitude);
    const long double latDeg = orbit::RadiansToDegrees(p.latitude);
    const long double theta = astro::LocalSiderealHours(utc, 0.0, double(lonDeg));
    return astro::SiteVector(latDeg, theta, p.altitude);
}

bool IsPointVisible(const SearchContext& c, const DateTime& utc,
                    const astro::SphericalPosition& station)
{
    astro::SphericalPosition sun = astro::SunEquatorial(utc, 10);
    const astro::SphericalPosition horizontal = astro::BodyHorizontal(utc, sun, c.site);
    sun.distance *= kAstronomicalUnitKm;
    // The Sun's apparent radius at this instant (a value cached for the whole run would
    // drift by 1.7 % over a year).
    const long double sunRadius = std::atan2((long double)kSunRadiusKm, sun.distance);
    if (horizontal.angle2 > -sunRadius) return false;

    const astro::Cartesian s = astro::SphericalToCartesian(sun);
    const astro::Cartesian p = astro::SphericalToCartesian(station);
    const astro::Cartesian origin{};
    const long double l = astro::DistanceToLine(s, origin, p);
    if (l >= kShadowRadiusKm) return true;
    const long double d = astro::PointDistance(s, p);
    const long double n = std::sqrt(d * d - l * l);
    const long double sd = sun.distance;
    if (n <= sd) return true;
    if (n >= sd + sd * kShadowRadiusKm / 689619.0L) return true;
    const long double shadow = kShadowRadiusKm + (n - sd) / sd * kShadowRadiusKm;
    return l >= shadow;
}

bool PassVisibility(const SearchContext& c, SearchRecord& r)
{
    r.culminationUtc = r.peakTime;
    r.culminationElevation = r.peakElevation;
    if (r.peakElevation < kElevenDegrees) return false;

    r.windowStart = r.startTime;
    r.windowEnd = r.endTime;
    int state = 0;
    for (DateTime t = r.startTime; t < r.endTime; t = t + kMinute) {
        const bool visible = IsPointVisible(c, t, StationPosition(c, t));
        if (state == 0 && visible) {
            state = 1;
            r.windowStart = t;
        } else if (state == 1 && !visible) {
            state = 2;
            r.windowEnd = t;
        }
    }
    if (state == 0) return false;

    const DateTime originalPeak = r.peakTime;
    if (r.windowStart != r.startTime) {
        DateTime t = r.windowStart - kMinute;
        for (int i = 0; i < 60 && !IsPointVisible(c, t, StationPosition(c, t)); ++i)
            t = t + kSecond;
        r.windowStart = t;
        if (t > r.startTime) r.startTime = t;
        if (t > r.peakTime) r.peakTime = t;
    }
    if (r.windowEnd != r.endTime) {
        DateTime t = r.windowEnd - kMinute;
        for (int i = 0; i < 60 && IsPointVisible(c, t, StationPosition(c, t)); ++i) t = t + kSecond;
        r.windowEnd = t;
        if (t < r.endTime) r.endTime = t;
        if (t < r.peakTime) r.peakTime = t;
    }
    if (r.peakTime != originalPeak) {
        r.peakElevation = c.Elevation(r.peakTime);
        if (r.peakElevation < kElevenDegrees) return false;
    }
    return true;
}

int PassSearch(const SearchContext& c, DateTime startLocal, SearchRecord* list, int capacity,
               int days, bool onlyVisible)
{
    DateTime t = startLocal.AddHours(-double(c.site.zoneHours));
    bool inside = false;
    int count = 0;
    for (int i = 0; i < days * 1440 && count < capacity; ++i, t = t + kMinute) {
        const double e = c.Elevation(t);
        SearchRecord& r = list[count];
        if (!inside && e > 0.0) {
            inside = true;
            r = SearchRecord{};
            r.riseTime = FindRise(c, t);
            r.peakTime = FindCulmination(c, t, r.peakElevation);
            if (r.peakElevation > kTenDegrees) r.startTime = FindRisingTen(c, r.riseTime);
        } else if (inside && e < 0.0) {
            inside = false;
            r.setTime = FindSet(c, t);
            if (r.peakElevation > kTenDegrees) r.endTime = FindFallingTen(c, r.setTime);
            r.visibleFlag = PassVisibility(c, r);
            if (r.visibleFlag || !onlyVisible) ++count;
        }
    }
    const double zone = double(c.site.zoneHours);
    for (int k = 0; k < count; ++k) {
        SearchRecord& r = list[k];
        r.peakRange = c.Look(r.peakTime).range;
        // Unset slots (tick 0) stay unset: they read as zero in the list.
        for (DateTime* slot : {&r.riseTime, &r.startTime, &r.setTime, &r.endTime, &r.windowStart,
                               &r.windowEnd, &r.peakTime})
            if (slot->Ticks() != 0) *slot = slot->AddHours(zone);
    }
    return count;
}

} // namespace predict
