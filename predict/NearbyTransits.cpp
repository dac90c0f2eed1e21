#include "predict/NearbyTransits.h"

#include "astro/Ephemeris.h"
#include "orbit/Observer.h"
#include "predict/PassSearch.h"
#include "predict/TransitGeometry.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace predict {

using orbit::DateTime;

namespace {

constexpr long double kRadToDeg = 180.0L / astro::kPi;
const orbit::Duration kCrossingGap(10 * orbit::TicksPerSecond);

// The Earth radius of the ellipsoid at a geodetic latitude (any instant, any longitude).
long double EllipsoidRadius(double latitudeRad)
{
    const orbit::GeodeticPoint g(latitudeRad, 0.0, 0.0, false);
    return orbit::SiteInertialState(g, DateTime()).position.w;
}

// One step of the trace at UTC t: appends a point when the centre line passes within
// range. Returns whether a point was appended.
bool TraceStep(const SearchContext& c, TransitBody body, const DateTime& t, double maxDistanceKm,
               CentreLine& line)
{
    astro::SphericalPosition b;
    astro::SphericalPosition seen; // the body as the observer at the site sees it
    if (body == TransitBody::Moon) {
        b = astro::MoonEquatorial(t, 10);
        // The 10-degree limit is judged on the Moon the observer sees, as the transit
        // search does: the geocentric place stands up to a degree higher.
        const long double theta = astro::LocalSiderealHours(t, c.site.longitudeDeg);
        seen = astro::SphericalDifference(
            b, astro::SiteVector(c.site.latitudeDeg, theta, c.site.altitudeKm));
    } else {
        b = astro::SunEquatorial(t, 10);
        b.distance *= kAstronomicalUnitKm;
        seen = b;
    }
    const astro::SphericalPosition h = astro::BodyHorizontal(t, seen, c.site);
    if (!(h.angle2 > kMinBodyAltitude)) return false;

    const orbit::InertialState s = c.sgp4.FindPosition(t);
    const astro::SphericalPosition station =
        astro::CartesianToSpherical({s.position.x, s.position.y, s.position.z});
    const SphereHit first = LineHitsSphere(b, station, kGroundSphereKm);
    if (!first.hit) return false;

    double daylight = 0;
    if (body == TransitBody::Moon) {
        astro::SphericalPosition sun = astro::SunEquatorial(t, 10);
        sun.distance *= kAstronomicalUnitKm;
        daylight = SunAboveHorizonAt(sun, first.point) ? 1.0 : 0.0;
    }
    const auto toInertial = [&](const astro::SphericalPosition& p) {
        const astro::Cartesian x = astro::SphericalToCartesian(p);
        orbit::InertialState st;
        st.time = t;
        st.position = orbit::SpaceVector(double(x.x), double(x.y), double(x.z));
        return st;
    };
    const orbit::GeodeticPoint g1 = orbit::InertialToGeodetic(toInertial(first.point));
    const SphereHit second = LineHitsSphere(b, station, EllipsoidRadius(g1.latitude));
    if (!second.hit) return false;
    const orbit::GeodeticPoint g2 = orbit::InertialToGeodetic(toInertial(second.point));
    const double lon = double(g2.longitude * kRadToDeg);
    const double lat = double(g2.latitude * kRadToDeg);
    if (maxDistanceKm != 0 &&
        GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg, lon, lat) >= maxDistanceKm)
        return false;
    CentreLinePoint p;
    p.longitude = lon;
    p.latitude = lat;
    p.altitude = double(second.elevation * kRadToDeg);
    p.time = t;
    p.daylight = daylight;
    return line.Append(p);
}

} // namespace

size_t TraceCentreLinePlain(const SearchContext& c, TransitBody body, DateTime start, int days,
                            double maxDistanceKm, CentreLine& line, Progress& progress)
{
    line.Clear();
    const int stepsPerUnit = body == TransitBody::Moon ? 8640 : 86400;
    const int maximum = body == TransitBody::Moon ? 10 * days : days;
    progress.Begin(maximum);
    int units = 0;
    DateTime t = start;
    const DateTime end = t.AddDays(days);
    for (long i = 0; t < end && !line.Full(); ++i) {
        if (i > 0 && i % stepsPerUnit == 0 && units < maximum) {
            ++units;
            progress.Step();
        }
        const bool appended = TraceStep(c, body, t, maxDistanceKm, line);
        t = t.AddSeconds(appended ? 0.99 : 1.0);
    }
    progress.End();
    return line.Count();
}

namespace {

// Bound on the altitude rate of the Sun or the Moon (Earth rotation 0.00418 deg/s plus the
// Moon's own motion), with room to spare.
constexpr double kBodyRateRadPerSec = 0.005 * M_PI / 180.0;

// A stretch of UTC time in which the trace might append a point.
struct Span {
    DateTime from, to; // [from, to)
};

// Finds, between from and to, the stretches outside which no instant can give a point.
// Three tests, each with room for anything the exact step does differently:
// - the body is below 10 degrees at the site, and its altitude cannot rise faster than
//   the rate bound;
// - the station is so far from the site that the ray through it cannot reach the ground
//   within the radius (the ray rises at least ~7 degrees above the ground there, and the
//   station's ground distance changes no faster than its angular motion);
// - the ray from the body's centre through the station, with the body's place from a
//   sample up to a minute old (it moves less than 0.01 degrees in that time), misses the
//   ground or meets it far from the site. The margin covers the ellipsoid against the
//   sphere (up to ~120 km along a low ray), geodetic latitude and the ray's travel
//   within a second; seconds next to a possible one are kept too.
void ScreenSpans(const SearchContext& c, TransitBody body, DateTime from, DateTime to,
                 double maxDistanceKm, std::vector<Span>& spans)
{
    const double toRad = M_PI / 180.0;
    // Lowest elevation of the ray at a ground point within the radius, less 1 degree for
    // the ellipsoid and the geodetic latitude.
    const double minRay = kMinBodyAltitude - maxDistanceKm / 6370.0 - 1.0 * toRad;
    const bool limitDistance = maxDistanceKm > 0 && minRay > 2.0 * toRad;
    const double groundMarginKm = 250.0;
    const double tangentMarginKm = 200.0;
    const double sampleSeconds = body == TransitBody::Moon ? 60.0 : 600.0;
    const orbit::GeodeticPoint siteGeo(c.site.latitudeDeg, c.site.longitudeDeg, 0.0, true);

    const auto keep = [&](const DateTime& a, const DateTime& b) {
        if (!spans.empty() && spans.back().to >= a)
            spans.back().to = std::max(spans.back().to, b);
        else
            spans.push_back({a, b});
    };
    DateTime aboveUntil = from; // the body is certainly above 10 degrees before this
    bool haveSample = false;
    DateTime sampleTime;
    astro::SphericalPosition sample; // the body's geocentric place, km
    DateTime t = from;
    while (t < to) {
        double skip = 0; // seconds that certainly give no point
        orbit::InertialState s;
        if (limitDistance) {
            s = c.sgp4.FindPosition(t);
            const orbit::InertialState site = orbit::SiteInertialState(siteGeo, t);
            const double cosAngle =
                s.position.Dot(site.position) / (s.position.w * site.position.w);
            const double groundKm = 6370.0 * std::acos(std::clamp(cosAngle, -1.0, 1.0));
            const double heightKm = s.position.w - 6356.0; // above the lowest ground
            const double reach = maxDistanceKm + heightKm / std::tan(minRay) + 50.0;
            if (groundKm > reach) {
                const double rate = 6378.2 * (s.velocity.w / s.position.w + 7.3e-5) * 1.1;
                skip = (groundKm - reach) / rate;
            }
        }
        if (skip < 1.0 && !(t < aboveUntil)) {
            astro::SphericalPosition seen;
            if (body == TransitBody::Moon) {
                seen = astro::MoonTopocentric(t, 10, c.site);
            } else {
                seen = astro::SunEquatorial(t, 10);
            }
            const double alt = double(astro::BodyHorizontal(t, seen, c.site).angle2);
            const double margin = 0.01 * toRad;
            if (alt < kMinBodyAltitude - margin)
                skip = std::max(skip, (kMinBodyAltitude - alt) / kBodyRateRadPerSec);
            else if (alt > kMinBodyAltitude + margin)
                aboveUntil = t.AddSeconds(
                    std::floor((alt - kMinBodyAltitude - margin) / kBodyRateRadPerSec));
        }
        if (skip >= 1.0) {
            t = t.AddSeconds(std::floor(skip));
            continue;
        }
        bool possible = true;
        if (limitDistance) {
            if (!haveSample || std::fabs(double((t - sampleTime).Ticks())) > sampleSeconds * 1e6) {
                sampleTime = t;
                if (body == TransitBody::Moon) {
                    sample = astro::MoonEquatorial(t, 10);
                } else {
                    sample = astro::SunEquatorial(t, 10);
                    sample.distance *= kAstronomicalUnitKm;
                }
                haveSample = true;
            }
            const astro::SphericalPosition station =
                astro::CartesianToSpherical({s.position.x, s.position.y, s.position.z});
            const astro::Cartesian a = astro::SphericalToCartesian(sample);
            const astro::Cartesian b = astro::SphericalToCartesian(station);
            const astro::Cartesian ab{b.x - a.x, b.y - a.y, b.z - a.z};
            const astro::Cartesian cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z,
                                         a.x * b.y - a.y * b.x};
            const long double lineKm =
                std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z) /
                std::sqrt(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
            if (std::fabs(double(lineKm) - kGroundSphereKm) > tangentMarginKm) {
                const SphereHit hit = LineHitsSphere(sample, station, kGroundSphereKm);
                if (!hit.hit) {
                    possible = false;
                } else {
                    const double lonDeg = double(hit.point.angle1) * 180.0 / M_PI -
                                          t.GreenwichSiderealTime() * 180.0 / M_PI;
                    const double latDeg = double(hit.point.angle2) * 180.0 / M_PI;
                    possible = GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg, lonDeg,
                                              latDeg) < maxDistanceKm + groundMarginKm;
                }
            }
        }
        if (possible) keep(t.AddSeconds(-1.0), t.AddSeconds(2.0));
        t = t.AddSeconds(1.0);
    }
}

} // namespace

size_t TraceCentreLine(const SearchContext& c, TransitBody body, DateTime start, int days,
                       double maxDistanceKm, CentreLine& line, Progress& progress)
{
    line.Clear();
    const int maximum = body == TransitBody::Moon ? 10 * days : days;
    progress.Begin(maximum);
    const DateTime end = start.AddDays(days);

    // Screening: the two halves of the span on both cores, each with its own propagator.
    const DateTime middle(start.Ticks() + (end.Ticks() - start.Ticks()) / 2);
    std::vector<Span> first, second;
    orbit::SGP4 sgp4Copy = c.sgp4;
    orbit::Observer observerCopy = c.observer;
    const SearchContext other{sgp4Copy, observerCopy, c.site, c.standardMagnitude, c.targetSize};
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            ScreenSpans(other, body, middle, end, maxDistanceKm, second);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        ScreenSpans(c, body, start, middle, maxDistanceKm, first);
    } catch (...) {
        helper.join();
        progress.End();
        throw;
    }
    helper.join();
    if (failure) {
        progress.End();
        std::rethrow_exception(failure);
    }
    first.insert(first.end(), second.begin(), second.end());
    const int stepsPerUnit = body == TransitBody::Moon ? 8640 : 86400;
    int units = 0;
    const auto advanceProgress = [&](long step) {
        while (units < maximum && step / stepsPerUnit > units) {
            ++units;
            progress.Step();
        }
    };

    // The exact walk on the plain search's grid: one-second steps (0.99 s after a point),
    // jumping over the screened-out time in whole seconds, where no step can append.
    DateTime t = start;
    long step = 0;
    size_t k = 0;
    try {
        while (t < end && !line.Full()) {
            while (k < first.size() && first[k].to <= t) ++k;
            if (k == first.size()) break;
            if (t < first[k].from) {
                const long jump = long(std::ceil(double((first[k].from - t).Ticks()) / 1e6));
                t = t.AddSeconds(double(jump));
                step += jump;
                advanceProgress(step);
                continue;
            }
            const bool appended = TraceStep(c, body, t, maxDistanceKm, line);
            t = t.AddSeconds(appended ? 0.99 : 1.0);
            advanceProgress(++step);
        }
    } catch (...) {
        progress.End();
        throw;
    }
    progress.End();
    return line.Count();
}

NearbyList GroupCrossings(const SearchContext& c, TransitBody body, const CentreLine& line)
{
    NearbyList list;
    const long count = long(line.Count());
    const auto distance = [&](long i) {
        return double(GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg,
                                     line[size_t(i)].longitude, line[size_t(i)].latitude));
    };
    // The first group starts from its first point's own distance, like every later group
    // (a fixed 100000 km would be listed when that group's first point is its only one).
    double smallest = count > 0 ? distance(0) : 0.0;
    long nearest = 0;
    long r = 0;
    while (r < count - 1 && list.size() < size_t(kEventCapacity)) {
        const bool continues =
            r < count - 2 && (line[size_t(r + 1)].time - line[size_t(r)].time) < kCrossingGap;
        if (continues) {
            const double d = distance(r);
            if (d < smallest) {
                smallest = d;
                nearest = r;
            }
            ++r;
            continue;
        }
        const CentreLinePoint& p = line[size_t(nearest)];
        NearbyCrossing e;
        e.body = body;
        e.time = p.time;
        e.latitudeDeg = p.latitude;
        e.longitudeDeg = p.longitude;
        e.bodyAltitude = p.altitude * M_PI / 180.0;
        const orbit::GeodeticPoint sub = orbit::SubSatellitePoint(c.sgp4, p.time);
        e.slantRangeKm = double(SlantDistance(p.longitude, p.latitude, 0, sub.longitude * kRadToDeg,
                                              sub.latitude * kRadToDeg, sub.altitude));
        e.groundDistanceKm = smallest;
        e.night = body == TransitBody::Moon && p.daylight == 0;
        list.push_back(e);
        nearest = r + 1;
        smallest = distance(r + 1);
        r += 2;
    }
    return list;
}

NearbyList NearbyTransits(const SearchContext& c, TransitBody body, DateTime start, int days,
                          double maxDistanceKm, CentreLine& line, Progress& progress,
                          const std::function<void(const CentreLine&)>& writeOverview)
{
    if (TraceCentreLine(c, body, start, days, maxDistanceKm, line, progress) < 1) return {};
    if (writeOverview) writeOverview(line);
    return GroupCrossings(c, body, line);
}

} // namespace predict
