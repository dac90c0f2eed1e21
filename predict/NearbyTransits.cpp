#include "predict/NearbyTransits.h"

#include "astro/Ephemeris.h"
#include "orbit/Observer.h"
#include "predict/BodyPlace.h"
#include "predict/PassSearch.h"
#include "predict/TransitGeometry.h"
#include "predict/TwoCores.h"

#include <algorithm>
#include <cmath>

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

orbit::GeodeticPoint ToGeodetic(const astro::SphericalPosition& p, const DateTime& t)
{
    const astro::Cartesian x = astro::SphericalToCartesian(p);
    orbit::InertialState st;
    st.time = t;
    st.position = orbit::SpaceVector(double(x.x), double(x.y), double(x.z));
    return orbit::InertialToGeodetic(st);
}

// Where the ray from the body through the station reaches the ground at UTC t: first the
// 6370 km sphere, then the ellipsoid's radius at the latitude found there.
struct GroundHit {
    bool hit = false;
    SphereHit sphere;           // the sphere's point
    orbit::GeodeticPoint point; // the ellipsoid's
    long double elevation = 0;  // of the ray at the ellipsoid's point, rad
};
GroundHit RayToGround(const astro::SphericalPosition& body, const astro::SphericalPosition& station,
                      const DateTime& t)
{
    GroundHit g;
    g.sphere = LineHitsSphere(body, station, kGroundSphereKm);
    if (!g.sphere.hit) return g;
    const orbit::GeodeticPoint g1 = ToGeodetic(g.sphere.point, t);
    const SphereHit second = LineHitsSphere(body, station, EllipsoidRadius(g1.latitude));
    if (!second.hit) return g;
    g.hit = true;
    g.point = ToGeodetic(second.point, t);
    g.elevation = second.elevation;
    return g;
}

// One step of the trace at UTC t: appends a point when the centre line passes within
// range. Returns whether a point was appended.
bool TraceStep(const SearchContext& c, TransitBody body, const DateTime& t, double maxDistanceKm,
               CentreLine& line)
{
    // The 10-degree limit is judged on the body the observer sees, as the transit search
    // does: the Moon's geocentric place stands up to a degree higher.
    const BodyPlace place = BodyFromSite(body, t, c.site);
    if (!(place.horizontal.angle2 > kMinBodyAltitude)) return false;
    const astro::SphericalPosition& b = place.geocentric;

    const orbit::InertialState s = c.sgp4.FindPosition(t);
    const astro::SphericalPosition station =
        astro::CartesianToSpherical({s.position.x, s.position.y, s.position.z});
    const GroundHit ground = RayToGround(b, station, t);
    if (!ground.sphere.hit) return false;

    double daylight = 0;
    if (body == TransitBody::Moon)
        daylight =
            SunAboveHorizonAt(BodyGeocentric(TransitBody::Sun, t), ground.sphere.point) ? 1.0 : 0.0;
    if (!ground.hit) return false;
    const orbit::GeodeticPoint& g2 = ground.point;
    const double lon = double(g2.longitude * kRadToDeg);
    const double lat = double(g2.latitude * kRadToDeg);
    if (maxDistanceKm != 0 &&
        GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg, lon, lat) >= maxDistanceKm)
        return false;
    CentreLinePoint p;
    p.longitude = lon;
    p.latitude = lat;
    p.altitude = double(ground.elevation * kRadToDeg);
    p.time = t;
    p.daylight = daylight;
    return line.Append(p);
}

// The trace's progress: a unit per tenth of a day for the Moon, per day for the Sun.
int ProgressSteps(TransitBody body)
{
    return body == TransitBody::Moon ? 8640 : 86400;
}
int ProgressUnits(TransitBody body, int days)
{
    return body == TransitBody::Moon ? 10 * days : days;
}

} // namespace

size_t TraceCentreLinePlain(const SearchContext& c, TransitBody body, DateTime start, int days,
                            double maxDistanceKm, CentreLine& line, Progress& progress)
{
    line.Clear();
    const int stepsPerUnit = ProgressSteps(body);
    ProgressScope scope(progress, ProgressUnits(body, days));
    DateTime t = start;
    const DateTime end = t.AddDays(days);
    for (long i = 0; t < end && !line.Full(); ++i) {
        scope.AdvanceTo(i / stepsPerUnit);
        const bool appended = TraceStep(c, body, t, maxDistanceKm, line);
        t = t.AddSeconds(appended ? 0.99 : 1.0);
    }
    return line.Count();
}

namespace {

// How far apart the body's direction is sampled by the screen and interpolated by the
// exact walk: a minute for the Moon, ten for the Sun.
double SampleSeconds(TransitBody body)
{
    return body == TransitBody::Moon ? 60.0 : 600.0;
}

// The screen's margins; each only widens what is kept.
// The sphere of the ground distances lies within 1% of the ellipsoid's.
constexpr double kDistanceScale = 1.01;
// 40 km for the spread of the Moon's rays over a low ray's length, 10 km for the sampled
// direction and the frames, 30 km for the site's height and the ground's.
constexpr double kReachMarginKm = 80.0;
// No ray that passes farther from the Earth's centre than the equator (with room) lands.
constexpr double kLandingRadiusKm = 6378.2 + kReachMarginKm;
// Altitude within which the screen leaves the 10-degree test to the exact step.
constexpr double kAltitudeMarginRad = orbit::DegreesToRadians(0.01);
// Relative speed bound, km/s: the station's speed with 10% for the turning of the sampled
// direction, plus the site's speed on the rotating Earth (at most 0.47 km/s).
constexpr double kStationSpeedFactor = 1.1;
constexpr double kSiteSpeedKmS = 0.6;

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
    const double reachKm = maxDistanceKm * kDistanceScale + kReachMarginKm;
    const double sampleSeconds = SampleSeconds(body);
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
            const double alt = BodyFromSite(body, t, c.site).Altitude();
            const double margin = kAltitudeMarginRad;
            if (alt < kMinBodyAltitude - margin)
                skip = (kMinBodyAltitude - alt) / kBodyRateRadPerSec;
            else if (alt > kMinBodyAltitude + margin)
                aboveUntil = t.AddSeconds(
                    std::floor((alt - kMinBodyAltitude - margin) / kBodyRateRadPerSec));
        }
        if (skip < 1.0) {
            if (!haveSample || std::fabs(double((t - sampleTime).Ticks())) > sampleSeconds * 1e6) {
                sampleTime = t;
                const astro::SphericalPosition b = BodyGeocentric(body, t);
                const astro::Cartesian u = astro::SphericalToCartesian({b.angle1, b.angle2, 1.0L});
                ux = double(u.x);
                uy = double(u.y);
                uz = double(u.z);
                haveSample = true;
            }
            const orbit::InertialState s = c.sgp4.FindPosition(t);
            const orbit::SpaceVector q = orbit::SiteInertialState(siteGeo, t).position;
            // Relative speed bound: the station, the site, and the turning of the direction.
            const double rate = kStationSpeedFactor * s.velocity.w + kSiteSpeedKmS;
            const auto along = [&](double x, double y, double z) {
                return x * ux + y * uy + z * uz;
            };
            const double sAlong = along(s.position.x, s.position.y, s.position.z);
            const double sAcross =
                std::sqrt(std::max(0.0, s.position.w * s.position.w - sAlong * sAlong));
            // The line misses the Earth, or the station is behind the Earth's near side.
            double far = std::max(sAcross - kLandingRadiusKm, -kLandingRadiusKm - sAlong);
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
        : body_(body), origin_(origin), stepSeconds_(SampleSeconds(body))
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
        return astro::SphericalToCartesian(BodyGeocentric(body_, t));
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
    if (PlaceFromSite(body, b, t, c.site).Altitude() < kMinBodyAltitude - kMarginRad) return true;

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
    const GroundHit ground = RayToGround(b, station, t);
    if (!ground.hit) return false;
    const orbit::GeodeticPoint& g2 = ground.point;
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
    ProgressScope scope(progress, ProgressUnits(body, days));
    const DateTime end = start.AddDays(days);

    // Screening: the two halves of the span on both cores.
    const DateTime middle(start.Ticks() + (end.Ticks() - start.Ticks()) / 2);
    std::vector<Span> halves[2];
    OnTwoCores(c, [&](const SearchContext& ctx, int half) {
        if (half == 0)
            ScreenSpans(ctx, body, start, middle, maxDistanceKm, halves[0]);
        else
            ScreenSpans(ctx, body, middle, end, maxDistanceKm, halves[1]);
    });
    std::vector<Span>& spans = halves[0];
    spans.insert(spans.end(), halves[1].begin(), halves[1].end());
    const int stepsPerUnit = ProgressSteps(body);

    // The exact walk on the plain search's grid: one-second steps (0.99 s after a point),
    // jumping over the screened-out time in whole seconds, where no step can append.
    DateTime t = start;
    long step = 0;
    size_t k = 0;
    BodyTrack track(body, start);
    while (t < end && !line.Full()) {
        while (k < spans.size() && spans[k].to <= t) ++k;
        if (k == spans.size()) break;
        if (t < spans[k].from) {
            const long jump = long(std::ceil(double((spans[k].from - t).Ticks()) / 1e6));
            t = t.AddSeconds(double(jump));
            step += jump;
            scope.AdvanceTo(step / stepsPerUnit);
            continue;
        }
        const bool appended = !CertainlyNoPoint(c, body, t, maxDistanceKm, track) &&
                              TraceStep(c, body, t, maxDistanceKm, line);
        t = t.AddSeconds(appended ? 0.99 : 1.0);
        scope.AdvanceTo(++step / stepsPerUnit);
    }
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
        e.bodyAltitude = orbit::DegreesToRadians(p.altitude);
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
