/*
 * Finds the station's passes by stepping a minute at a time through SearchContext::Elevation on
 * UTC instants, then refining each horizon crossing, culmination and 10-degree crossing to the
 * second. PassSearch opens a pass at the first minute above the horizon and closes it at the first
 * minute below. PassVisibility then narrows the shown stretch to where IsPointVisible finds the
 * station sunlit and the site dark, with the station placed by StationPosition. Each pass's range
 * is filled in last, at its final peak.
 */
#include "predict/PassSearch.h"

#include "predict/BodyPlace.h"
#include "tracking/TrackingState.h"

#include <cmath>

namespace predict {

using orbit::DateTime;

namespace {

// Ten days of minutes, the bound on each minute-stepping search below.
constexpr int kMinuteSteps = 14400;
const orbit::Duration kMinute(orbit::TicksPerMinute);
const orbit::Duration kSecond(orbit::TicksPerSecond);

} // namespace

astro::Site SiteOf(const tracking::TrackingState& s)
{
    return astro::Site{s.siteLongitude, s.siteLatitude, s.siteAltitude};
}

SearchContext ContextOf(tracking::TrackingState& s)
{
    return SearchContext{*s.sgp4, *s.observer, SiteOf(s), s.standardMagnitude, s.targetSize};
}

DateTime FindRise(const SearchContext& c, DateTime t)
{
    // Backs off to the first minute below the horizon, then walks by seconds to the first second
    // at or above it. Started below the horizon, only the seconds loop moves.
    for (int i = 0; i < kMinuteSteps && c.Elevation(t) >= 0.0; ++i) t = t - kMinute;
    for (int i = 0; i < 60 && c.Elevation(t) < 0.0; ++i) t = t + kSecond;
    return t;
}

DateTime FindSet(const SearchContext& c, DateTime t)
{
    // Mirror of FindRise: backs off to the last minute above the horizon, then the seconds loop
    // yields the first second at or below it.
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
        // Backing a minute keeps t under 10 degrees so the seconds loop starts before the
        // crossing. Dropping below the horizon first means no crossing was found, and t restarts
        // at the rise.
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
        // Stops at the last minute above 10 degrees, and the seconds loop then gives the first
        // second below it. A stop below the horizon leaves t there.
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
    const long double theta = astro::LocalSiderealHours(utc, double(lonDeg));
    return astro::SiteVector(latDeg, theta, p.altitude);
}

bool IsPointVisible(const SearchContext& c, const DateTime& utc,
                    const astro::SphericalPosition& station)
{
    const BodyPlace place = BodyFromSite(TransitBody::Sun, utc, c.site);
    const astro::SphericalPosition& sun = place.geocentric;
    const astro::SphericalPosition& horizontal = place.horizontal;
    // The Sun's apparent radius at this instant (a value cached for the whole run would
    // drift by 1.7 % over a year).
    const long double sunRadius = std::atan2((long double)kSunRadiusKm, sun.distance);
    // The sky counts as dark only when the Sun's centre is more than one apparent radius below the
    // site's horizon.
    if (horizontal.angle2 > -sunRadius) return false;

    const astro::Cartesian s = astro::SphericalToCartesian(sun);
    const astro::Cartesian p = astro::SphericalToCartesian(station);
    const astro::Cartesian origin{};
    const long double l = astro::DistanceToLine(s, origin, p);
    // l is the station's distance from the line through the Sun and the Earth's centre; beyond the
    // shadow radius the station is sunlit.
    if (l >= kShadowRadiusKm) return true;
    const long double d = astro::PointDistance(s, p);
    const long double n = std::sqrt(d * d - l * l);
    const long double sd = sun.distance;
    // n is the distance from the Sun to the station's foot on that line; up to sd the station lies
    // on the Sun's side of the Earth's centre.
    if (n <= sd) return true;
    if (n >= sd + sd * kShadowRadiusKm / 689619.0L) return true;
    const long double shadow = kShadowRadiusKm + (n - sd) / sd * kShadowRadiusKm;
    return l >= shadow;
}

bool PassVisibility(const SearchContext& c, PassEvent& r)
{
    // The culmination keeps the geometric peak before the peak is narrowed to the visible stretch.
    r.culmination = r.peak;
    r.culminationElevation = r.peakElevation;
    // Called from PassSearch, a peak of 11 degrees or more also means the shown stretch was set.
    if (r.peakElevation < kElevenDegrees) return false;

    r.visibleStart = r.shownStart;
    r.visibleEnd = r.shownEnd;
    // State 0 is before any visible minute, 1 is inside the first visible run, 2 is after it;
    // later runs are ignored.
    int state = 0;
    for (DateTime t = r.shownStart; t < r.shownEnd; t = t + kMinute) {
        const bool visible = IsPointVisible(c, t, StationPosition(c, t));
        if (state == 0 && visible) {
            state = 1;
            r.visibleStart = t;
        } else if (state == 1 && !visible) {
            state = 2;
            r.visibleEnd = t;
        }
    }
    if (state == 0) return false;

    const DateTime originalPeak = r.peak;
    if (r.visibleStart != r.shownStart) {
        DateTime t = r.visibleStart - kMinute;
        for (int i = 0; i < 60 && !IsPointVisible(c, t, StationPosition(c, t)); ++i)
            t = t + kSecond;
        r.visibleStart = t;
        if (t > r.shownStart) r.shownStart = t;
        if (t > r.peak) r.peak = t;
    }
    if (r.visibleEnd != r.shownEnd) {
        DateTime t = r.visibleEnd - kMinute;
        for (int i = 0; i < 60 && IsPointVisible(c, t, StationPosition(c, t)); ++i) t = t + kSecond;
        r.visibleEnd = t;
        if (t < r.shownEnd) r.shownEnd = t;
        if (t < r.peak) r.peak = t;
    }
    if (r.peak != originalPeak) {
        r.peakElevation = c.Elevation(r.peak);
        // A peak moved to a visible edge may be lower; below 11 degrees the pass counts as not
        // visible.
        if (r.peakElevation < kElevenDegrees) return false;
    }
    return true;
}

PassList PassSearch(const SearchContext& c, DateTime start, int days, bool onlyVisible)
{
    PassList list;
    list.reserve(kEventCapacity);
    DateTime t = start;
    bool inside = false;
    PassEvent r;
    // Stops early once kEventCapacity passes are listed. A pass still above the horizon when the
    // window ends is not listed.
    for (int i = 0; i < days * 1440 && list.size() < size_t(kEventCapacity); ++i, t = t + kMinute) {
        const double e = c.Elevation(t);
        // A pass already under way at start is found too, since FindRise backs off before start.
        // An elevation of exactly zero opens and closes nothing.
        if (!inside && e > 0.0) {
            inside = true;
            r = PassEvent{};
            r.rise = FindRise(c, t);
            r.peak = FindCulmination(c, t, r.peakElevation);
            if (r.peakElevation > kTenDegrees) r.shownStart = FindRisingTen(c, r.rise);
        } else if (inside && e < 0.0) {
            inside = false;
            r.set = FindSet(c, t);
            if (r.peakElevation > kTenDegrees) r.shownEnd = FindFallingTen(c, r.set);
            r.visible = PassVisibility(c, r);
            if (r.visible || !onlyVisible) list.push_back(r);
        }
    }
    // The range is taken at the final peak, which PassVisibility may have moved.
    for (PassEvent& p : list) p.peakRangeKm = c.Look(p.peak).range;
    return list;
}

} // namespace predict
