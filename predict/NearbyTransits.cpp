#include "predict/NearbyTransits.h"

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "orbit/Observer.h"
#include "predict/BodyPlace.h"
#include "predict/PassSearch.h"
#include "predict/TransitGeometry.h"
#include "predict/TwoCores.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace predict {

using orbit::DateTime;

namespace {

constexpr long double kRadToDeg = 180.0L / astro::kPi;
const orbit::Duration kCrossingGap(10 * orbit::TicksPerSecond);
static_assert(CentreLine::kClosestCapacity >= size_t(kEventCapacity));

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

// Where the ray from the body through the station reaches the ground at height h (km
// above the ellipsoid) at UTC t: first the sphere of 6370 + h km, then the ellipsoid's radius
// at the latitude found there, plus h.
struct GroundHit {
    bool hit = false;
    SphereHit sphere;           // the sphere's point
    orbit::GeodeticPoint point; // the ellipsoid's
};
GroundHit RayToGround(const astro::SphericalPosition& body, const astro::SphericalPosition& station,
                      const DateTime& t, double heightKm)
{
    GroundHit g;
    g.sphere = LineHitsSphere(body, station, kGroundSphereKm + heightKm);
    if (!g.sphere.hit) return g;
    const orbit::GeodeticPoint g1 = ToGeodetic(g.sphere.point, t);
    const SphereHit second = LineHitsSphere(body, station, EllipsoidRadius(g1.latitude) + heightKm);
    if (!second.hit) return g;
    g.hit = true;
    g.point = ToGeodetic(second.point, t);
    return g;
}

// The body's azimuth and altitude (degrees) seen from a ground point: the direction of the
// ray back towards the body, in the point's own east-north-up frame.
void LookFromPoint(const astro::SphericalPosition& body, const orbit::GeodeticPoint& point,
                   const DateTime& t, CentreLinePoint& p)
{
    const astro::Cartesian b = astro::SphericalToCartesian(body);
    const orbit::SpaceVector q = orbit::SiteInertialState(point, t).position;
    const double x = double(b.x) - q.x, y = double(b.y) - q.y, z = double(b.z) - q.z;
    const double theta = t.LocalSiderealTime(point.longitude);
    const double sinLat = std::sin(point.latitude), cosLat = std::cos(point.latitude);
    const double sinT = std::sin(theta), cosT = std::cos(theta);
    const double east = -sinT * x + cosT * y;
    const double north = -sinLat * cosT * x - sinLat * sinT * y + cosLat * z;
    const double up = cosLat * cosT * x + cosLat * sinT * y + sinLat * z;
    p.azimuth = orbit::RadiansToDegrees(orbit::NormalizeAngle(std::atan2(east, north)));
    p.altitude = orbit::RadiansToDegrees(std::atan2(up, std::hypot(east, north)));
}

// The centre line's point at UTC t on the ground at the site's height, with the body's
// direction there; false when the ray misses the ground. The daylight flag is left to the
// caller. Allocates nothing.
bool CentrePointAt(const SearchContext& c, const astro::SphericalPosition& body, const DateTime& t,
                   CentreLinePoint& p, SphereHit* sphere = nullptr)
{
    const orbit::InertialState s = c.sgp4.FindPosition(t);
    const astro::SphericalPosition station =
        astro::CartesianToSpherical({s.position.x, s.position.y, s.position.z});
    const GroundHit ground = RayToGround(body, station, t, c.site.altitudeKm);
    if (sphere) *sphere = ground.sphere;
    if (!ground.hit) return false;
    p.longitude = double(ground.point.longitude * kRadToDeg);
    p.latitude = double(ground.point.latitude * kRadToDeg);
    p.time = t;
    orbit::GeodeticPoint at = ground.point;
    at.altitude = c.site.altitudeKm;
    LookFromPoint(body, at, t, p);
    return true;
}

double DaylightAt(TransitBody body, const DateTime& t, const SphereHit& sphere)
{
    if (body != TransitBody::Moon) return 0;
    return SunAboveHorizonAt(BodyGeocentric(TransitBody::Sun, t), sphere.point) ? 1.0 : 0.0;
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
    CentreLinePoint p;
    SphereHit sphere;
    if (!CentrePointAt(c, place.geocentric, t, p, &sphere)) return false;
    if (maxDistanceKm != 0 && GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg, p.longitude,
                                             p.latitude) >= maxDistanceKm)
        return false;
    p.daylight = DaylightAt(body, t, sphere);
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
    line.SetHeightKm(c.site.altitudeKm);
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
    if (lineKm > double(kGroundSphereKm) + c.site.altitudeKm + kMarginKm) return true;
    const long double bodyKm = std::sqrt(bc.x * bc.x + bc.y * bc.y + bc.z * bc.z);
    const double footKm = std::sqrt(std::max(0.0, double(bodyKm * bodyKm) - lineKm * lineKm));
    if (length > footKm + kMarginKm) return true; // the station lies beyond the foot
    if (maxDistanceKm == 0) return false;

    const astro::SphericalPosition station =
        astro::CartesianToSpherical({s.position.x, s.position.y, s.position.z});
    const GroundHit ground = RayToGround(b, station, t, c.site.altitudeKm);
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
    line.SetHeightKm(c.site.altitudeKm);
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

namespace {

double SecondsBetween(const DateTime& a, const DateTime& b)
{
    return double((a - b).Ticks()) / double(orbit::TicksPerSecond);
}

// The continuous centre line's closest approach to the site between the traced points
// around 'nearest' (the nearest traced one): Brent's minimiser (parabolic steps guarded by
// golden sections) on the squared ground distance, which is smooth in time even where the
// line runs through the site. 'best' starts as the traced point at squared distance d2.
constexpr double kClosestToleranceS = 2e-4;
constexpr int kClosestIterations = 40;

void RefineClosest(const SearchContext& c, TransitBody body, const DateTime& from,
                   const DateTime& to, CentreLinePoint& best, double& d2)
{
    const DateTime origin = best.time;
    double a = SecondsBetween(from, origin), b = SecondsBetween(to, origin);
    if (!(b - a > 2 * kClosestToleranceS)) return;
    CentreLinePoint trial;
    const auto f = [&](double s) {
        const DateTime t = origin.AddSeconds(s);
        const astro::SphericalPosition body0 = BodyGeocentric(body, t);
        if (!CentrePointAt(c, body0, t, trial)) return std::numeric_limits<double>::infinity();
        const double d = double(GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg,
                                               trial.longitude, trial.latitude));
        return d * d;
    };
    constexpr double kGolden = 0.3819660112501051;
    // Brent's method; x is the best point so far, w the second best, v the one before.
    double x = 0, fx = d2;
    if (!(a < x && x < b)) {
        x = a + kGolden * (b - a);
        fx = f(x);
        if (fx < d2) {
            best = trial;
            d2 = fx;
        }
    }
    double w = x, v = x, fw = fx, fv = fx, d = 0, e = 0;
    for (int i = 0; i < kClosestIterations; ++i) {
        const double m = 0.5 * (a + b);
        const double tol = kClosestToleranceS, tol2 = 2 * tol;
        if (std::fabs(x - m) <= tol2 - 0.5 * (b - a)) break;
        bool golden = true;
        if (std::fabs(e) > tol) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0) p = -p;
            q = std::fabs(q);
            const double before = e;
            e = d;
            if (std::fabs(p) < std::fabs(0.5 * q * before) && p > q * (a - x) && p < q * (b - x)) {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = m > x ? tol : -tol;
                golden = false;
            }
        }
        if (golden) {
            e = x >= m ? a - x : b - x;
            d = kGolden * e;
        }
        const double u = std::fabs(d) >= tol ? x + d : x + (d > 0 ? tol : -tol);
        const double fu = f(u);
        if (fu <= fx) {
            if (fu < d2) {
                best = trial;
                d2 = fu;
            }
            (u >= x ? a : b) = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            (u < x ? a : b) = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
}

// Groups the traced points into crossings; each crossing's closest approach goes to the
// list, and to closest when it is given.
NearbyList Group(const SearchContext& c, TransitBody body, const CentreLine& line,
                 CentreLine* closest)
{
    NearbyList list;
    const long count = long(line.Count());
    const auto distance = [&](long i) {
        return double(GroundDistance(c.site.longitudeDeg, c.site.latitudeDeg,
                                     line[size_t(i)].longitude, line[size_t(i)].latitude));
    };
    const auto joined = [&](long i) { // point i + 1 follows point i within the crossing
        return i + 1 < count && (line[size_t(i + 1)].time - line[size_t(i)].time) < kCrossingGap;
    };
    // The first group starts from its first point's own distance, like every later group
    // (a fixed 100000 km would be listed when that group's first point is its only one).
    double smallest = count > 0 ? distance(0) : 0.0;
    long nearest = 0, first = 0;
    long r = 0;
    while (r < count - 1 && list.size() < size_t(kEventCapacity)) {
        const bool continues = r < count - 2 && joined(r);
        if (continues) {
            const double d = distance(r);
            if (d < smallest) {
                smallest = d;
                nearest = r;
            }
            ++r;
            continue;
        }
        // Between the traced neighbours of the nearest traced point, within the crossing.
        CentreLinePoint p = line[size_t(nearest)];
        const DateTime from = nearest > first ? line[size_t(nearest - 1)].time : p.time;
        const DateTime to = joined(nearest) ? line[size_t(nearest + 1)].time : p.time;
        double d2 = smallest * smallest;
        RefineClosest(c, body, from, to, p, d2);
        if (body == TransitBody::Moon && p.time != line[size_t(nearest)].time) {
            // The daylight of the refined point, from its own sphere point.
            const astro::SphericalPosition b = BodyGeocentric(body, p.time);
            SphereHit sphere;
            CentreLinePoint again;
            if (CentrePointAt(c, b, p.time, again, &sphere))
                p.daylight = DaylightAt(body, p.time, sphere);
        }
        NearbyCrossing e;
        e.body = body;
        e.time = p.time;
        e.latitudeDeg = p.latitude;
        e.longitudeDeg = p.longitude;
        e.bodyAltitude = orbit::DegreesToRadians(p.altitude);
        const orbit::GeodeticPoint sub = orbit::SubSatellitePoint(c.sgp4, p.time);
        e.slantRangeKm = double(SlantDistance(p.longitude, p.latitude, c.site.altitudeKm,
                                              sub.longitude * kRadToDeg, sub.latitude * kRadToDeg,
                                              sub.altitude));
        e.groundDistanceKm = std::sqrt(d2);
        e.night = body == TransitBody::Moon && p.daylight == 0;
        list.push_back(e);
        if (closest) closest->AddClosest(p);
        nearest = first = r + 1;
        smallest = distance(r + 1);
        r += 2;
    }
    return list;
}

} // namespace

NearbyList GroupCrossings(const SearchContext& c, TransitBody body, const CentreLine& line)
{
    return Group(c, body, line, nullptr);
}

NearbyList NearbyTransits(const SearchContext& c, TransitBody body, DateTime start, int days,
                          double maxDistanceKm, CentreLine& line, Progress& progress,
                          const std::function<void(const CentreLine&)>& writeOverview)
{
    if (TraceCentreLine(c, body, start, days, maxDistanceKm, line, progress) < 1) return {};
    if (writeOverview) writeOverview(line);
    return Group(c, body, line, &line);
}

} // namespace predict
