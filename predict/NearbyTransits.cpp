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
// Every test gives a time during which it certainly holds, and the screen jumps over it:
// - the body is below 10 degrees at the site, and its altitude cannot rise faster than
//   the rate bound;
// - seen along the body's direction, the station's projection is far from the site's:
//   a point on the ground within the radius projects no farther from the site than its
//   distance, and the ray through the station meets the ground where the station projects
//   (for the Moon within a few tens of km, as the rays spread from it). The projected
//   distance changes no faster than the station's speed plus the site's;
// - the station lies behind the ground on that line (the point must be beyond it), or the
//   line passes outside the Earth altogether.
// The body's direction is sampled, up to a minute (Moon) or ten (Sun) old; the margins
// cover that, the ellipsoid against the 6370 km sphere of the distances, and the site's
// height. Seconds next to a possible one are kept too.
void ScreenSpans(const SearchContext& c, TransitBody body, DateTime from, DateTime to,
                 double maxDistanceKm, std::vector<Span>& spans)
{
    // 1% for the sphere of the ground distances against the ellipsoid, 40 km for the spread
    // of the Moon's rays over a low ray's length, 10 km for the sampled direction and the
    // frames, 30 km for the site's height and the ground's.
    const double reachKm = maxDistanceKm * 1.01 + 80.0;
    const double earthKm = 6378.2 + 80.0; // no ray that passes farther from the centre lands
    const double sampleSeconds = body == TransitBody::Moon ? 60.0 : 600.0;
    const orbit::GeodeticPoint siteGeo(c.site.latitudeDeg, c.site.longitudeDeg, c.site.altitudeKm,
                                       true);

    const auto keep = [&](const DateTime& a, const DateTime& b) {
        if (!spans.empty() && spans.back().to >= a)
            spans.back().to = std::max(spans.back().to, b);
        else
            spans.push_back({a, b});
    };
    DateTime aboveUntil = from; // the body is certainly above 10 degrees before this
    bool haveSample = false;
    DateTime sampleTime;
    double ux = 0, uy = 0, uz = 0; // the body's direction from the Earth's centre
    DateTime t = from;
    while (t < to) {
        double skip = 0; // seconds that certainly give no point
        if (!(t < aboveUntil)) {
            const astro::SphericalPosition seen = body == TransitBody::Moon
                                                      ? astro::MoonTopocentric(t, 10, c.site)
                                                      : astro::SunEquatorial(t, 10);
            const double alt = double(astro::BodyHorizontal(t, seen, c.site).angle2);
            const double margin = 0.01 * M_PI / 180.0;
            if (alt < kMinBodyAltitude - margin)
                skip = (kMinBodyAltitude - alt) / kBodyRateRadPerSec;
            else if (alt > kMinBodyAltitude + margin)
                aboveUntil = t.AddSeconds(
                    std::floor((alt - kMinBodyAltitude - margin) / kBodyRateRadPerSec));
        }
        if (skip < 1.0) {
            if (!haveSample || std::fabs(double((t - sampleTime).Ticks())) > sampleSeconds * 1e6) {
                sampleTime = t;
                const astro::SphericalPosition b = body == TransitBody::Moon
                                                       ? astro::MoonEquatorial(t, 10)
                                                       : astro::SunEquatorial(t, 10);
                const astro::Cartesian u = astro::SphericalToCartesian({b.angle1, b.angle2, 1.0L});
                ux = double(u.x);
                uy = double(u.y);
                uz = double(u.z);
                haveSample = true;
            }
            const orbit::InertialState s = c.sgp4.FindPosition(t);
            const orbit::SpaceVector q = orbit::SiteInertialState(siteGeo, t).position;
            // Relative speed bound: the station, the site, and the turning of the direction.
            const double rate = 1.1 * s.velocity.w + 0.6;
            const auto along = [&](double x, double y, double z) { return x * ux + y * uy + z * uz; };
            const double sAlong = along(s.position.x, s.position.y, s.position.z);
            const double sAcross = std::sqrt(std::max(0.0, s.position.w * s.position.w - sAlong * sAlong));
            // The line misses the Earth, or the station is behind the Earth's near side.
            double far = std::max(sAcross - earthKm, -earthKm - sAlong);
            if (maxDistanceKm > 0) {
                const orbit::SpaceVector d = s.position - q;
                const double dAlong = along(d.x, d.y, d.z);
                const double dAcross = std::sqrt(std::max(0.0, d.w * d.w - dAlong * dAlong));
                far = std::max({far, dAcross - reachKm, -reachKm - dAlong});
            }
            if (far > 0) skip = far / rate;
        }
        if (skip >= 1.0) {
            t = t.AddSeconds(std::floor(skip));
            continue;
        }
        keep(t.AddSeconds(-1.0), t.AddSeconds(2.0));
        t = t.AddSeconds(1.0);
    }
}

// The body's geocentric place between exact samples on a fixed grid, interpolated
// linearly: within 2 m for the Moon (a minute apart) and 0.3 km at 1 AU for the Sun (ten
// minutes apart), so directions are off by a few nanoradians.
class BodyTrack {
public:
    BodyTrack(TransitBody body, const DateTime& origin)
        : body_(body), origin_(origin), stepSeconds_(body == TransitBody::Moon ? 60.0 : 600.0)
    {
    }
    astro::Cartesian At(const DateTime& t)
    {
        const double seconds = double((t - origin_).Ticks()) / 1e6;
        const long index = long(std::floor(seconds / stepSeconds_));
        if (index != index_) {
            index_ = index;
            a_ = Exact(origin_.AddSeconds(double(index) * stepSeconds_));
            b_ = Exact(origin_.AddSeconds(double(index + 1) * stepSeconds_));
        }
        const long double f = (seconds - double(index) * stepSeconds_) / stepSeconds_;
        return {a_.x + (b_.x - a_.x) * f, a_.y + (b_.y - a_.y) * f, a_.z + (b_.z - a_.z) * f};
    }

private:
    astro::Cartesian Exact(const DateTime& t) const
    {
        astro::SphericalPosition b = body_ == TransitBody::Moon ? astro::MoonEquatorial(t, 10)
                                                                : astro::SunEquatorial(t, 10);
        if (body_ == TransitBody::Sun) b.distance *= kAstronomicalUnitKm;
        return astro::SphericalToCartesian(b);
    }

    TransitBody body_;
    DateTime origin_;
    double stepSeconds_;
    long index_ = -1000000000L;
    astro::Cartesian a_, b_;
};

// True when the exact step at t certainly appends nothing: the step's own tests on the
// interpolated body, each with a margin far above the interpolation's effect (a few metres
// where it moves the ground point, nanoradians on the altitude). Near a threshold it says
// false and the exact step decides.
bool CertainlyNoPoint(const SearchContext& c, TransitBody body, const DateTime& t,
                      double maxDistanceKm, BodyTrack& track)
{
    constexpr double kMarginKm = 0.5;
    constexpr double kMarginRad = 1e-6;
    const astro::Cartesian bc = track.At(t);
    const astro::SphericalPosition b = astro::CartesianToSpherical(bc);
    astro::SphericalPosition seen = b;
    if (body == TransitBody::Moon) {
        const long double theta = astro::LocalSiderealHours(t, c.site.longitudeDeg);
        seen = astro::SphericalDifference(
            b, astro::SiteVector(c.site.latitudeDeg, theta, c.site.altitudeKm));
    }
    if (double(astro::BodyHorizontal(t, seen, c.site).angle2) < kMinBodyAltitude - kMarginRad)
        return true;

    const orbit::InertialState s = c.sgp4.FindPosition(t);
    // The ray from the body through the station: clear misses of the ground sphere.
    const double dx = s.position.x - double(bc.x), dy = s.position.y - double(bc.y),
                 dz = s.position.z - double(bc.z);
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double cx = double(bc.y) * s.position.z - double(bc.z) * s.position.y;
    const double cy = double(bc.z) * s.position.x - double(bc.x) * s.position.z;
    const double cz = double(bc.x) * s.position.y - double(bc.y) * s.position.x;
    const double lineKm = std::sqrt(cx * cx + cy * cy + cz * cz) / length;
    if (lineKm > double(kGroundSphereKm) + kMarginKm) return true;
    const long double bodyKm = std::sqrt(bc.x * bc.x + bc.y * bc.y + bc.z * bc.z);
    const double footKm = std::sqrt(std::max(0.0, double(bodyKm * bodyKm) - lineKm * lineKm));
    if (length > footKm + kMarginKm) return true; // the station lies beyond the foot
    if (maxDistanceKm == 0) return false;

    const astro::SphericalPosition station =
        astro::CartesianToSpherical({s.position.x, s.position.y, s.position.z});
    const SphereHit first = LineHitsSphere(b, station, kGroundSphereKm);
    if (!first.hit) return false;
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
    const double distance =
        double(GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg,
                              double(g2.longitude * kRadToDeg), double(g2.latitude * kRadToDeg)));
    return distance >= maxDistanceKm + kMarginKm;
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
    BodyTrack track(body, start);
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
            const bool appended = !CertainlyNoPoint(c, body, t, maxDistanceKm, track) &&
                                  TraceStep(c, body, t, maxDistanceKm, line);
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
