#include "predict/TransitStrip.h"

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "orbit/Observer.h"
#include "predict/BodyPlace.h"
#include "predict/PassSearch.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace predict {

namespace {

using orbit::SpaceVector;

// Vectors in the observer's east-north-up frame, km.
SpaceVector Add(const SpaceVector& a, const SpaceVector& b)
{
    return SpaceVector(a.x + b.x, a.y + b.y, a.z + b.z);
}
SpaceVector Scaled(const SpaceVector& a, double f)
{
    return SpaceVector(a.x * f, a.y * f, a.z * f);
}
SpaceVector Cross(const SpaceVector& a, const SpaceVector& b)
{
    return SpaceVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

struct Plane {
    double a = 0, h = 0; // along the azimuth (scaled by the station's elevation), along altitude
    double Dot(const Plane& o) const { return a * o.a + h * o.h; }
};
Plane Diff(const Plane& p, const Plane& q, double over)
{
    return {(p.a - q.a) / over, (p.h - q.h) / over};
}

// Separation of the station from the body as a vector: the station's direction projected
// onto the plane tangent to the sky at the body (gnomonic), along increasing azimuth and
// altitude. Its length is the tangent of the search's great-circle separation.
Plane Separation(const SpaceVector& station, const SpaceVector& body)
{
    const double horizontal = std::hypot(body.x, body.y);
    const double sinAz = body.x / horizontal, cosAz = body.y / horizontal;
    const double sinEl = body.z / body.w, cosEl = horizontal / body.w;
    const double toward = (station.x * sinAz + station.y * cosAz) * cosEl + station.z * sinEl;
    const double east = station.x * cosAz - station.y * sinAz;
    const double up = -(station.x * sinAz + station.y * cosAz) * sinEl + station.z * cosEl;
    return {east / toward, up / toward};
}

// Rotation from the propagator's inertial frame into east-north-up at the observer, as the
// look angles take it.
struct EnuFrame {
    double sinLat, cosLat, sinTheta, cosTheta;
    EnuFrame(const orbit::GeodeticPoint& site, const orbit::DateTime& t)
    {
        const double theta = t.LocalSiderealTime(site.longitude);
        sinLat = std::sin(site.latitude);
        cosLat = std::cos(site.latitude);
        sinTheta = std::sin(theta);
        cosTheta = std::cos(theta);
    }
    SpaceVector operator()(const SpaceVector& v) const
    {
        const double south = sinLat * cosTheta * v.x + sinLat * sinTheta * v.y - cosLat * v.z;
        const double east = -sinTheta * v.x + cosTheta * v.y;
        const double up = cosLat * cosTheta * v.x + cosLat * sinTheta * v.y + sinLat * v.z;
        return SpaceVector(east, -south, up);
    }
};

struct Scene {
    SpaceVector station;          // from the observer, ENU km
    SpaceVector body;             // from the observer, ENU km
    orbit::InertialState inertial; // the station's state
};

class SceneMaker {
public:
    SceneMaker(orbit::SGP4& sgp4, TransitBody body, const orbit::GeodeticPoint& observer)
        : sgp4_(sgp4), body_(body), point_(observer)
    {
        site_.longitudeDeg = orbit::RadiansToDegrees(observer.longitude);
        site_.latitudeDeg = orbit::RadiansToDegrees(observer.latitude);
        site_.altitudeKm = observer.altitude;
    }

    Scene At(const orbit::DateTime& utc) const
    {
        Scene s;
        s.inertial = sgp4_.FindPosition(utc);
        const orbit::InertialState site = orbit::SiteInertialState(point_, utc);
        s.station = EnuFrame(point_, utc)(s.inertial.position - site.position);
        // The body as the transit search takes it (north-based azimuth), with its distance.
        const BodyPlace place = BodyFromSite(body_, utc, site_);
        const double az = place.NorthAzimuth(), alt = place.Altitude();
        const double distance = double(place.seen.distance);
        s.body = Scaled(
            SpaceVector(std::sin(az) * std::cos(alt), std::cos(az) * std::cos(alt), std::sin(alt)),
            distance);
        return s;
    }
    const orbit::GeodeticPoint& Point() const { return point_; }

private:
    orbit::SGP4& sgp4_;
    TransitBody body_;
    orbit::GeodeticPoint point_;
    astro::Site site_;
};

constexpr double kHalfStepS = 0.5;    // central differences in time
constexpr double kStepKm = 1.0;       // and in space; the geometry is linear over far more
constexpr int kClosestIterations = 4; // Newton steps to the closest approach
constexpr double kMaxShiftS = 120.0;  // beyond this the instant given was no crossing

Plane RateAt(const SceneMaker& maker, const orbit::DateTime& t)
{
    const Scene before = maker.At(t.AddSeconds(-kHalfStepS));
    const Scene after = maker.At(t.AddSeconds(kHalfStepS));
    return Diff(Separation(after.station, after.body), Separation(before.station, before.body),
                2.0 * kHalfStepS);
}

} // namespace

namespace {

TransitStrip LinearStrip(orbit::SGP4& sgp4, TransitBody body, const orbit::GeodeticPoint& observer,
                         const orbit::DateTime& nearUtc, double stationSizeKm)
{
    TransitStrip strip;
    try {
        const SceneMaker maker(sgp4, body, observer);
        orbit::DateTime t = nearUtc;
        Scene scene = maker.At(t);
        Plane sep = Separation(scene.station, scene.body);
        Plane rate = RateAt(maker, t);
        for (int i = 0; i < kClosestIterations; ++i) {
            const double speed2 = rate.Dot(rate);
            if (!(speed2 > 0.0)) return strip;
            const double shift = -sep.Dot(rate) / speed2;
            if (std::fabs((t - nearUtc).TotalSeconds() + shift) > kMaxShiftS) return strip;
            t = t.AddSeconds(shift);
            scene = maker.At(t);
            sep = Separation(scene.station, scene.body);
            rate = RateAt(maker, t);
            if (std::fabs(shift) < 1e-4) break;
        }
        if (!(scene.station.z > 0.0 && scene.body.z > 0.0)) return strip;

        // Across the apparent track: the component of the separation that no waiting removes.
        const double speed = std::sqrt(rate.Dot(rate));
        const Plane across{-rate.h / speed, rate.a / speed};
        // Moving the observer by d moves both the station and the body by -d as it sees them.
        const auto shifted = [&](const SpaceVector& d) {
            return Separation(Add(scene.station, Scaled(d, -1.0)), Add(scene.body, Scaled(d, -1.0)));
        };
        const SpaceVector east(kStepKm, 0, 0), north(0, kStepKm, 0);
        const Plane byEast = Diff(shifted(east), shifted(Scaled(east, -1.0)), 2.0 * kStepKm);
        const Plane byNorth = Diff(shifted(north), shifted(Scaled(north, -1.0)), 2.0 * kStepKm);
        const double gE = byEast.Dot(across), gN = byNorth.Dot(across);
        const double g = std::hypot(gE, gN); // rad of miss per km on the ground
        const double det = byEast.a * byNorth.h - byNorth.a * byEast.h;
        if (!(g > 0.0) || det == 0.0) return strip;

        const double miss = sep.Dot(across);
        strip.closestUtc = t;
        // The discs touch at the sum of the radii, taken at the closest approach.
        const double touch =
            orbit::DegreesToRadians(BodySemiDiameterDeg(body, scene.body.w) +
                                    StationRadiusDeg(stationSizeKm, scene.station.w));
        strip.halfWidthKm = std::tan(touch) / g;
        strip.offsetKm = std::fabs(miss) / g;
        strip.offsetAzimuth = orbit::NormalizeAngle(std::atan2(-miss * gE, -miss * gN));
        // The centre point keeps the separation zero: M * ground velocity = -rate.
        const double vE = (-rate.a * byNorth.h + rate.h * byNorth.a) / det;
        const double vN = (-byEast.a * rate.h + byEast.h * rate.a) / det;
        strip.lineAzimuth = orbit::NormalizeAngle(std::atan2(vE, vN));
        strip.lineSpeedKmPerS = std::hypot(vE, vN);

        const SpaceVector& r = scene.inertial.position;
        const SpaceVector& v = scene.inertial.velocity;
        strip.stationSpeedKmPerS = v.w;
        const SpaceVector radial = Scaled(r, 1.0 / r.w);
        const SpaceVector normal = Cross(r, v);
        const SpaceVector cross = Scaled(normal, 1.0 / normal.w);
        const SpaceVector directions[3] = {Cross(cross, radial), cross, radial};
        // Signs: the line's shift to the right of its direction of motion.
        const double right = gE * std::cos(strip.lineAzimuth) - gN * std::sin(strip.lineAzimuth);
        const double toRight = right >= 0.0 ? -1.0 : 1.0;
        const EnuFrame enu(observer, t);
        for (int i = 0; i < 3; ++i) {
            const SpaceVector d = Scaled(enu(directions[i]), kStepKm);
            const Plane bySlip =
                Diff(Separation(Add(scene.station, d), scene.body),
                     Separation(Add(scene.station, Scaled(d, -1.0)), scene.body), 2.0 * kStepKm);
            strip.lineShiftKm[i] = toRight * bySlip.Dot(across) / g;
            strip.timeShiftS[i] = -bySlip.Dot(rate) / (speed * speed);
        }
        strip.valid = std::isfinite(strip.halfWidthKm) && std::isfinite(strip.offsetKm);
    } catch (const std::exception&) {
        // A propagation failure leaves the strip unknown.
        strip = TransitStrip{};
    }
    return strip;
}

// The point d km east and north of p on the WGS-72 ellipsoid, by its local radii.
orbit::GeodeticPoint Moved(const orbit::GeodeticPoint& p, double eastKm, double northKm)
{
    const double e2 = orbit::kEarthFlattening * (2.0 - orbit::kEarthFlattening);
    const double s2 = std::sin(p.latitude) * std::sin(p.latitude);
    const double normal = orbit::kEarthRadiusKm / std::sqrt(1.0 - e2 * s2);
    const double meridian = normal * (1.0 - e2) / (1.0 - e2 * s2);
    orbit::GeodeticPoint q = p;
    q.latitude += northKm / (meridian + p.altitude);
    q.longitude += eastKm / ((normal + p.altitude) * std::cos(p.latitude));
    return q;
}

constexpr int kFootIterations = 4;
constexpr double kFootToleranceKm = 0.001;

} // namespace

TransitStrip StripAt(orbit::SGP4& sgp4, TransitBody body, const orbit::GeodeticPoint& observer,
                     const orbit::DateTime& nearUtc, double stationSizeKm)
{
    // The linear model is taken at the foot of the perpendicular from the observer to the
    // centre line, found by a few Newton steps: at low elevation the strip is wide and the
    // line curves enough over a few km to matter at a percent.
    TransitStrip strip = LinearStrip(sgp4, body, observer, nearUtc, stationSizeKm);
    const orbit::DateTime closest = strip.closestUtc;
    double east = 0, north = 0;
    for (int i = 0; i < kFootIterations && strip.valid && strip.offsetKm > kFootToleranceKm; ++i) {
        east += strip.offsetKm * std::sin(strip.offsetAzimuth);
        north += strip.offsetKm * std::cos(strip.offsetAzimuth);
        strip =
            LinearStrip(sgp4, body, Moved(observer, east, north), strip.closestUtc, stationSizeKm);
    }
    if (!strip.valid) return strip;
    east += strip.offsetKm * std::sin(strip.offsetAzimuth);
    north += strip.offsetKm * std::cos(strip.offsetAzimuth);
    strip.closestUtc = closest;
    strip.offsetKm = std::hypot(east, north);
    strip.offsetAzimuth = orbit::NormalizeAngle(std::atan2(east, north));
    return strip;
}

namespace {

double Bound(const double (&perKm)[3], const PositionErrorRms& rms)
{
    const double a = perKm[0] * rms.alongKm, c = perKm[1] * rms.crossKm,
                 r = perKm[2] * rms.radialKm;
    return kUncertaintySigmas * std::sqrt(a * a + c * c + r * r);
}

} // namespace

double LineUncertaintyKm(const TransitStrip& strip, const PositionErrorRms& rms)
{
    return Bound(strip.lineShiftKm, rms);
}

double TimeUncertaintyS(const TransitStrip& strip, const PositionErrorRms& rms)
{
    return Bound(strip.timeShiftS, rms);
}

ChaserNumbers ChaserNumbersAt(orbit::SGP4& sgp4, TransitBody body,
                              const orbit::GeodeticPoint& observer, const orbit::DateTime& nearUtc,
                              double stationSizeKm)
{
    ChaserNumbers n;
    n.strip = StripAt(sgp4, body, observer, nearUtc, stationSizeKm);
    n.ageDays = (nearUtc - sgp4.Elements().epoch).TotalSeconds() / 86400.0;
    n.rms = ElementErrorAt(n.ageDays);
    if (n.strip.valid && n.rms) {
        n.timeUncertaintyS = TimeUncertaintyS(n.strip, *n.rms);
        n.lineUncertaintyKm = LineUncertaintyKm(n.strip, *n.rms);
    }
    return n;
}

namespace {

std::string Decimal(double v, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

} // namespace

std::string AmountText(double v)
{
    return std::fabs(v) < 9.95 ? Decimal(v, 1) : Decimal(v, 0);
}

std::string LimitText(double days)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", days);
    return text;
}

std::string AgeDaysText(double ageDays)
{
    return AmountText(std::fabs(ageDays)) + "天";
}

std::string TooOldText(double ageDays)
{
    if (!std::isfinite(ageDays))
        return "轨道参数超过" + LimitText(kElementAgeLimitDays) + "天,误差很大";
    return "轨道参数已" + AgeDaysText(ageDays) +
           (std::fabs(ageDays) > kExpiredAgeDays ? ",已过期" : ",误差很大");
}

std::string UncertaintyText(const ChaserNumbers& n)
{
    if (!n.strip.valid) return "";
    const std::string width = "带宽" + AmountText(n.strip.WidthKm()) + "公里";
    if (!n.rms) return TooOldText(n.ageDays) + " " + width;
    return "时刻误差约±" + AmountText(n.timeUncertaintyS) + "秒 中心线误差约±" +
           AmountText(n.lineUncertaintyKm) + "公里 " + width;
}

std::string SiteOffsetText(const TransitStrip& strip)
{
    if (!strip.valid) return "";
    if (strip.offsetKm < 0.05) return "本地在中心线上";
    return "中心线在本地" + CompassPoint(strip.offsetAzimuth) + AmountText(strip.offsetKm) + "公里";
}

std::string CompassPoint(double azimuthRad)
{
    static const char* const kPoints[16] = {
        "北", "东北偏北", "东北", "东北偏东", "东", "东南偏东", "东南", "东南偏南",
        "南", "西南偏南", "西南", "西南偏西", "西", "西北偏西", "西北", "西北偏北"};
    const double sectors = orbit::NormalizeAngle(azimuthRad) / (orbit::kTwoPi / 16.0);
    return kPoints[int(std::floor(sectors + 0.5)) % 16];
}

std::string PassDirectionText(double riseAzimuthRad, double setAzimuthRad)
{
    return CompassPoint(riseAzimuthRad) + "升起 → " + CompassPoint(setAzimuthRad) + "落下";
}

std::string DirectionDistanceText(double azimuthRad, double distanceKm)
{
    return CompassPoint(azimuthRad) + " " + AmountText(distanceKm) + "km";
}

double BearingRad(double lon1Deg, double lat1Deg, double lon2Deg, double lat2Deg)
{
    const double p1 = orbit::DegreesToRadians(lat1Deg), p2 = orbit::DegreesToRadians(lat2Deg);
    const double dl = orbit::DegreesToRadians(lon2Deg - lon1Deg);
    return orbit::NormalizeAngle(
        std::atan2(std::sin(dl) * std::cos(p2),
                   std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)));
}

} // namespace predict
