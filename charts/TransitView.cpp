/*
 * Places the tracked station on the sky chart, an azimuth–elevation projection around (cx, cy)
 * with radius R, or on a magnified Sun or Moon disc, and draws from those places. Looks come from
 * the site's observer (SiteLook) or from a crossing's centre point (LookFromPoint). ChartPosition
 * and DiscPosition turn those looks into pixels, and DrawEventTrack and DrawStationMarker sample
 * them at the row's times. DrawEventTrack leaves its sampled pixels in state.track, replacing what
 * was there. A position is empty when the state lacks tracking objects or the propagator throws;
 * sampling then stops or the marker is skipped. DrawMoonDisc builds the Moon's lit phase from
 * geocentric Sun, Moon and site vectors.
 */
#include "charts/TransitView.h"

#include "predict/ChaserFields.h"

#include <cmath>
#include <cstdio>

#include "astro/Ephemeris.h"
#include "astro/SatelliteQueries.h"
#include "charts/SkyDrawing.h"
#include "orbit/Angles.h"
#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "predict/SearchContext.h"
#include "predict/TransitSearch.h"

namespace charts {
namespace {

using orbit::kPi;
constexpr double kDegPerRad = orbit::kDegreesPerRadian;
// One second and one hundredth of a second as durations: the step of a pass sample and of a
// transit sample.
const orbit::Duration kSecond(orbit::TicksPerSecond);
const orbit::Duration kHundredth(orbit::TicksPerSecond / 100);
using predict::kMoonMeanRadiusKm;
constexpr double kArcsecPerRadian = double(orbit::kArcsecPerRadian);
// Passed to every Sun and Moon series call in this file, so disc positions and the Moon phase use
// the same setting.
constexpr int kTermCount = 10;
// A row whose times are damaged must not keep a tick busy: a pass is sampled over at
// most a day, a transit over at most an hour.
constexpr long kMaxPassSteps = 86400;
// 360000 steps of a hundredth of a second make one hour, and 86400 steps of a second make one day.
constexpr long kMaxTransitSteps = 360000;

// Converts a pixel coordinate to int. NaN, infinities and values beyond ±1e9 become 0, because
// converting an out-of-range double to int is undefined. NaN fails both comparisons, so it falls
// into the zero branch.
int Trunc(double v)
{
    if (!(v > -1e9 && v < 1e9)) return 0;
    return int(v);
}

bool HasObjects(const ChartState& state)
{
    return tracking::HasTrackingObjects(state.tracking);
}

// The station as seen by the site's observer. The result is empty without tracking objects or when
// the look-angle computation throws, so callers treat a propagation failure as no position.
std::optional<StationLook> SiteLook(const ChartState& state, const orbit::DateTime& utc)
{
    if (!HasObjects(state)) return std::nullopt;
    try {
        orbit::LookAngle a =
            orbit::SatelliteLookAngle(*state.tracking.sgp4, *state.tracking.observer, utc);
        return StationLook{a.azimuth, a.elevation, a.range};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Adds a pixel only when it differs from the last one, so seconds that land on the same pixel do
// not fill the track. Once kTrackCapacity points are held, further points are dropped without
// notice.
void AppendIfMoved(std::vector<platform::Point>& points, int x, int y)
{
    if (points.size() >= size_t(kTrackCapacity)) return;
    if (points.empty() || points.back().x != x || points.back().y != y) points.push_back({x, y});
}

// Right-aligned lines from the top right corner of the chart or disc, font size 9 unscaled.
class MarkerLines {
public:
    // Sets the font and a clear brush, so the text has no background box. It is constructed after
    // the marker dot is drawn, so it replaces that dot's solid brush.
    MarkerLines(platform::Canvas& canvas, int right, int top)
        : canvas_(canvas), right_(right), y_(top)
    {
        canvas_.font = {kChartFace, 9, kBlack, false};
        canvas_.brush.style = platform::BrushStyle::Clear;
    }
    void Line(const std::string& text)
    {
        // Right-aligns each line at right_, then moves down by the line's height, so lines stack
        // in the order of the calls.
        canvas_.TextOut(right_ - canvas_.TextWidth(text), y_, text);
        y_ += canvas_.TextHeight(text);
    }

private:
    platform::Canvas& canvas_;
    int right_;
    int y_;
};

// Long double 3-vectors used by the Moon-phase geometry in DrawMoonDisc.
struct Vec {
    long double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, long double k)
{
    return {a.x * k, a.y * k, a.z * k};
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
long double Length(Vec a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
Vec Unit(Vec a)
{
    long double n = Length(a);
    // A vector shorter than 1e-11 is returned unscaled instead of being divided by almost zero,
    // for example when a cross product of nearly parallel vectors vanishes.
    return n < 1e-11L ? a : a * (1 / n);
}
Vec ToVec(const astro::SphericalPosition& p)
{
    astro::Cartesian c = astro::SphericalToCartesian(p);
    return {c.x, c.y, c.z};
}

struct ScreenPoint {
    double x = 0, y = 0;
};
double Distance(ScreenPoint a, ScreenPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

std::optional<StationLook> LookFromPoint(const ChartState& state, const orbit::DateTime& utc,
                                         double longitudeDeg, double latitudeDeg)
{
    if (!HasObjects(state)) return std::nullopt;
    try {
        astro::SphericalPosition h = astro::SatelliteHorizontal(
            *state.tracking.sgp4, utc, longitudeDeg, latitudeDeg, predict::SiteOf(state.tracking));
        return StationLook{double(h.angle1), double(h.angle2), double(h.distance)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ViewPosition> ChartPosition(const ChartState& state, const orbit::DateTime& utc,
                                          int cx, int cy, int R,
                                          const predict::NearbyCrossing* crossing)
{
    std::optional<StationLook> look =
        crossing ? LookFromPoint(state, utc, crossing->longitudeDeg, crossing->latitudeDeg)
                 : SiteLook(state, utc);
    if (!look) return std::nullopt;
    // Radial distance from the zenith, which sits at the centre. Elevation 90° gives 0, the
    // horizon gives R, and negative elevations fall outside the circle. For example, 30° (π/6)
    // gives (1 − 1/3)·R = 2R/3.
    const double rho = (1 - look->elevation * 2 / kPi) * R;
    // North is up and east is to the left: azimuth 90° gives x = cx − rho, y = cy.
    return ViewPosition{Trunc(cx - std::sin(look->azimuth) * rho),
                        Trunc(cy - std::cos(look->azimuth) * rho), *look};
}

std::optional<ViewPosition> DiscPosition(const ChartState& state, const orbit::DateTime& utc, int cx,
                                         int cy, int R)
{
    std::optional<StationLook> look = SiteLook(state, utc);
    if (!look) return std::nullopt;
    const astro::Site site = predict::SiteOf(state.tracking);
    const bool moon = state.viewMode == kLunarReplay;
    // The Moon is taken topocentric from the site and the Sun geocentric; both are then turned
    // into the site's horizon.
    const astro::SphericalPosition eq = moon ? astro::MoonTopocentric(utc, kTermCount, site)
                                             : astro::SunEquatorial(utc, kTermCount);
    const astro::SphericalPosition body = astro::BodyHorizontal(utc, eq, site);
    // The body's azimuth is offset by π before it is compared with the station's azimuth.
    const double bodyAz = double(body.angle1) + kPi;
    const double bodyAlt = double(body.angle2);
    // The Sun's distance comes in astronomical units and is converted to km; the Moon's distance
    // is used as it stands.
    const double distanceKm = double(eq.distance) * (moon ? 1.0 : orbit::kAstronomicalUnitKm);
    // Pixels scale so that one semi-diameter of the body equals R. For example, with a
    // semi-diameter of 0.25°, a station 0.1° above the body's centre lands at y = cy − 0.4·R.
    const double perDegree =
        1.0 / predict::BodySemiDiameterDeg(
                  moon ? predict::TransitBody::Moon : predict::TransitBody::Sun, distanceKm);
    const double d = orbit::SignedAngle(look->azimuth - bodyAz);
    // The signed azimuth difference is multiplied by cos(elevation) to give a sky angle, so a
    // station at a larger azimuth than the body is drawn to the right of the centre.
    const double x = cx + R * perDegree * (std::cos(look->elevation) * d * kDegPerRad);
    const double y = cy - R * perDegree * ((look->elevation - bodyAlt) * kDegPerRad);
    return ViewPosition{Trunc(x), Trunc(y), *look};
}

void DrawArrowhead(platform::Canvas& canvas, const std::vector<platform::Point>& points, size_t i0,
                   size_t i1, int s)
{
    // Nothing is drawn for an empty list, an end beyond the list or a reversed range.
    if (points.empty() || i1 >= points.size() || i0 > i1) return;
    const size_t u = (i0 + i1) / 2;
    // The direction runs from the middle point to at most five points later, never beyond i1.
    const size_t v = std::min(u + 5, i1);
    const platform::Point U = points[u], V = points[v];
    // Angle in y-up coordinates, pointing from V back to U. For example, V 10 px right of U gives
    // atan2(0, −10) = π, so both barbs point left and the head points right, in the order of the
    // points.
    const double a = std::atan2(double(V.y - U.y), double(U.x - V.x));
    const double len = 16.0 * s;
    // Two barbs, 30° either side of that backward direction and 16·s pixels long, are drawn from
    // U; y is subtracted to return to screen coordinates.
    for (double side : {kPi / 6, -kPi / 6}) {
        canvas.MoveTo(U.x, U.y);
        canvas.LineTo(Trunc(U.x + std::cos(a + side) * len), Trunc(U.y - std::sin(a + side) * len));
    }
}

void DrawEventTrack(platform::Canvas& canvas, int cx, int cy, int R, int rowIndex, bool visibleFlag,
                    int s, ChartState& state)
{
    // The track lives in the state and is rebuilt on every call.
    std::vector<platform::Point>& points = state.track;
    points.clear();
    if (state.viewMode == kForecastReplay) {
        const predict::PassEvent* pass = state.PassRow(rowIndex);
        const predict::NearbyCrossing* crossing = state.NearbyRow(rowIndex);
        if (!pass && !crossing) return;
        // A pass row supplies its rise and set times; otherwise the crossing's replay interval is
        // used. When a crossing is present, it also supplies the viewpoint for ChartPosition.
        const orbit::DateTime from = pass ? pass->rise : crossing->ReplayStart();
        const orbit::DateTime to = pass ? pass->set : crossing->ReplayEnd();
        // The visible stretch is marked only for pass rows, which also ensures that every pass
        // dereference below sees a non-null pointer.
        visibleFlag = visibleFlag && pass;
        std::optional<size_t> visibleStart, visibleEnd;
        // One sample per second from the start, at most kMaxPassSteps + 1 samples. The loop ends
        // at the end of the interval or at the first position that cannot be computed.
        for (long i = 0; i <= kMaxPassSteps; ++i) {
            const orbit::DateTime t = from + orbit::Duration(i * kSecond.Ticks());
            if (t > to) break;
            std::optional<ViewPosition> p = ChartPosition(state, t, cx, cy, R, crossing);
            if (!p) break;
            const size_t before = points.size();
            AppendIfMoved(points, p->x, p->y);
            // Stretch boundaries are recorded only on samples that added a point, so they index
            // the first new pixel after shownStart and the first after shownEnd.
            if (visibleFlag && points.size() > before) {
                if (!visibleStart && t > pass->shownStart) visibleStart = points.size() - 1;
                if (!visibleEnd && t > pass->shownEnd) visibleEnd = points.size() - 1;
            }
        }
        if (points.empty()) return;
        canvas.pen = {kGrey, 1, platform::PenStyle::Solid};
        canvas.Polyline(points);
        // No point after the stretch's start: nothing of the pass is shown as visible.
        // No point after its end: the stretch runs to the end of the track.
        if (visibleFlag && visibleStart) {
            const size_t last = visibleEnd.value_or(points.size() - 1);
            // first is clamped to last so the subspan length stays non-negative when the end was
            // recorded before the start.
            const size_t first = std::min(*visibleStart, last);
            canvas.pen = {kGreen, 2, platform::PenStyle::Solid};
            canvas.Polyline(std::span(points).subspan(first, last - first + 1));
            DrawArrowhead(canvas, points, first, last, s);
        } else {
            DrawArrowhead(canvas, points, 0, points.size() - 1, s);
        }
        // Resets the width after the thick green pen, so later drawing starts at width 1.
        canvas.pen.width = 1;
    } else if (state.viewMode == kSolarReplay || state.viewMode == kLunarReplay) {
        const predict::TransitEvent* transit = state.TransitRow(rowIndex);
        if (!transit) return;
        // One sample per hundredth of a second across the transit, covering at most one hour.
        for (long i = 0; i <= kMaxTransitSteps; ++i) {
            const orbit::DateTime t = transit->start + orbit::Duration(i * kHundredth.Ticks());
            if (t > transit->end) break;
            std::optional<ViewPosition> p = DiscPosition(state, t, cx, cy, R);
            if (!p) break;
            AppendIfMoved(points, p->x, p->y);
        }
        if (points.empty()) return;
        canvas.pen = {kGrey, 1, platform::PenStyle::Solid};
        canvas.Polyline(points);
        DrawArrowhead(canvas, points, 0, points.size() - 1, s);
    }
}

std::string TimeWithMilliseconds(double value)
{
    int y, mo, d, h, mi, sec, ms;
    platform::DecodeDateTime(value, y, mo, d, h, mi, sec, ms);
    // The buffer holds the dot, three digits and the terminator.
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%03d", ms);
    return platform::TimeToText(value) + buf;
}

void DrawStationMarker(platform::Canvas& canvas, double t, int cx, int cy, int R, int rowIndex,
                       ChartState& state)
{
    // Without a row, only the dot is drawn.
    const bool row = state.HasRow(rowIndex);
    const orbit::DateTime utc = state.Utc(t);
    const bool onDisc = state.viewMode == kSolarReplay || state.viewMode == kLunarReplay;
    if (onDisc) {
        std::optional<ViewPosition> p = DiscPosition(state, utc, cx, cy, R);
        if (!p) return;
        canvas.pen = {kBlack, 1, platform::PenStyle::Solid};
        canvas.brush = {kBlack, platform::BrushStyle::Solid};
        // A black dot of radius 2 on the disc; the text lines start at the disc's top right
        // corner.
        canvas.Ellipse(p->x - 2, p->y - 2, p->x + 2, p->y + 2);
        if (!row) return;
        MarkerLines lines(canvas, cx + R, cy - R);
        lines.Line(TimeWithMilliseconds(t));
        lines.Line("距离:" + platform::IntToText(std::llround(p->look.range)) + "km");
        // Angular size in arcseconds is targetSize / range in radians times arcseconds per radian.
        // For example, a size of 0.1 at a range of 500 gives 0.0002 rad, about 41''.
        lines.Line("视大小:" +
                   platform::IntToText(
                       std::llround(kArcsecPerRadian * state.tracking.targetSize / p->look.range)) +
                   "''");
        lines.Line("高度:" + platform::IntToText(predict::WholeDegrees(p->look.elevation)) + "°");
        return;
    }
    // On the chart, the viewpoint is the row's nearby crossing when there is one; a station below
    // the horizon is not drawn.
    std::optional<ViewPosition> p = ChartPosition(state, utc, cx, cy, R, state.NearbyRow(rowIndex));
    if (!p || p->look.elevation < 0) return;
    canvas.pen = {kGreen, 1, platform::PenStyle::Solid};
    canvas.brush = {kGreen, platform::BrushStyle::Solid};
    canvas.Ellipse(p->x - 6, p->y - 6, p->x + 6, p->y + 6);
    if (!row) return;
    MarkerLines lines(canvas, cx + R, cy - R);
    lines.Line(platform::DateTimeToText(t));
    lines.Line("距离:" + platform::IntToText(std::llround(p->look.range)) + "km");
    // A magnitude is estimated only for pass rows flagged visible.
    if (const predict::PassEvent* pass = state.PassRow(rowIndex); pass && pass->visible) {
        const double m =
            tracking::ApparentMagnitude(state.tracking.standardMagnitude, p->look.range);
        // Rounded to one decimal: 2.37 gives round(23.7)·0.1 = 2.4.
        lines.Line("估计星等:" + platform::FloatToText(std::round(m * 10) * 0.1));
    }
    lines.Line("高度:" + platform::IntToText(predict::WholeDegrees(p->look.elevation)) + "°");
}

void DrawMoonDisc(platform::Canvas& canvas, int width, int height, double t, int s,
                  ChartState& state)
{
    // The disc is centred on the canvas, with a horizontal margin of 60·s on each side.
    const int R = width / 2 - 60 * s;
    const int cx = width / 2, cy = height / 2;
    const tracking::TrackingState& ts = state.tracking;
    const astro::Site site = predict::SiteOf(ts);
    const orbit::DateTime utc = state.Utc(t);

    // Geocentric equatorial vectors of the Sun (converted to km), the Moon and the site; the site
    // vector uses the local sidereal time at the site's longitude.
    astro::SphericalPosition sun = astro::SunEquatorial(utc, kTermCount);
    sun.distance *= orbit::kAstronomicalUnitKm;
    const Vec S = ToVec(sun);
    const Vec M = ToVec(astro::MoonEquatorial(utc, kTermCount));
    const long double theta = astro::LocalSiderealHours(utc, ts.siteLongitude);
    const Vec O = ToVec(astro::SiteVector(ts.siteLatitude, theta, ts.siteAltitude));

    // n is normal to the plane through the site, the Moon's centre and the Sun. C1 and C2 lie one
    // Moon radius along ±n and are the cusps, where the terminator meets the limb.
    const Vec n = Unit(Cross(O - M, S - M));
    const Vec C1 = M + n * kMoonMeanRadiusKm, C2 = M - n * kMoonMeanRadiusKm;
    // T lies on the terminator, on the side turned toward the site; its image is the apex of the
    // terminator curve.
    const Vec T = M + Unit(Cross(S - M, n)) * kMoonMeanRadiusKm;
    // L is the limb point turned toward the Sun, the middle of the bright limb.
    const Vec L = M + Unit(Cross(n, O - M)) * kMoonMeanRadiusKm;

    // Topocentric horizontal position of a point, with the same π azimuth offset as DiscPosition.
    auto horizontal = [&](const Vec& p) {
        const Vec d = p - O;
        astro::SphericalPosition h =
            astro::BodyHorizontal(utc, astro::CartesianToSpherical({d.x, d.y, d.z}), site);
        h.angle1 += astro::kPi;
        return h;
    };
    const astro::SphericalPosition centre = horizontal(M);
    const double D = double(centre.distance);
    // The Moon's apparent angular radius, which becomes R on screen; the min keeps the argument of
    // asin at most 1. For example, a radius of 1737 km at 384400 km gives about 0.26°.
    const double rhoDeg = std::asin(std::min(1.0, kMoonMeanRadiusKm / D)) * kDegPerRad;
    // Same scaling as DiscPosition, with the Moon's own centre as origin and rhoDeg as the unit
    // radius.
    auto screen = [&](const Vec& p) {
        const astro::SphericalPosition h = horizontal(p);
        const double e = double(h.angle2);
        return ScreenPoint{cx + R * std::cos(e) *
                                    orbit::SignedAngle(double(h.angle1 - centre.angle1)) *
                                    kDegPerRad / rhoDeg,
                           cy - R * (e - double(centre.angle2)) * kDegPerRad / rhoDeg};
    };
    const ScreenPoint c1 = screen(C1), c2 = screen(C2), apex = screen(T), limb = screen(L);

    canvas.pen = {kBlack, 1, platform::PenStyle::Dot};
    canvas.Ellipse(cx - R, cy - R, cx + R, cy + R);
    canvas.pen = {kBlack, 2, platform::PenStyle::Solid};
    // The bright limb: the thick arc of the outline, running from c2 to c1.
    canvas.Arc(cx - R, cy - R, cx + R, cy + R, Trunc(c2.x), Trunc(c2.y), Trunc(c1.x), Trunc(c1.y));

    // q is the midpoint of the chord between the cusps, and b is the sagitta from q to the apex.
    const ScreenPoint q{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    const double b = Distance(apex, q);
    // At 3 px or less, the terminator is drawn as the straight chord between the cusps.
    if (Trunc(b) <= 3) {
        canvas.MoveTo(Trunc(c1.x), Trunc(c1.y));
        canvas.LineTo(Trunc(c2.x), Trunc(c2.y));
    } else {
        const double a = Distance(c1, q);
        // Circle through both cusps and the apex: with half-chord a and sagitta b, r = (a² + b²) /
        // (2b). For example, a = 100 and b = 50 give r = 125, centred 125 px from the apex toward
        // q, which is 75 px beyond q.
        const double c = std::sqrt(a * a + b * b);
        const double r = c * c / b * 0.5;
        const ScreenPoint z{apex.x + (q.x - apex.x) * r / b, apex.y + (q.y - apex.y) * r / b};
        const int left = Trunc(z.x - r), top = Trunc(z.y - r), right = Trunc(z.x + r),
                  bottom = Trunc(z.y + r);
        // Swapping the arc's start and end picks which side of the circle is drawn, depending on
        // whether the apex or q is nearer the bright limb.
        if (Distance(q, limb) >= Distance(apex, limb))
            canvas.Arc(left, top, right, bottom, Trunc(c2.x), Trunc(c2.y), Trunc(c1.x),
                       Trunc(c1.y));
        else
            canvas.Arc(left, top, right, bottom, Trunc(c1.x), Trunc(c1.y), Trunc(c2.x),
                       Trunc(c2.y));
    }
    canvas.pen.width = 1;
}

} // namespace charts
