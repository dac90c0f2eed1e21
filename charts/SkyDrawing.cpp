/*
 * Draws the background of the picture area: a star chart in the real-time and forecast modes, and
 * a Sun or Moon disc with direction labels in the replay modes. DrawStarChart stores the
 * projection in chart.projection before drawing anything, because DrawFigures, DrawLooseStars and
 * DrawBodies project every point through it with ProjectSky, which turns equatorial coordinates
 * into horizontal ones and then ProjectHorizontal into pixels. ComputeBodyPositions recomputes the
 * body positions on every draw. Pen, brush and font are shared canvas state, so each helper sets
 * what it needs and puts the brush style back to solid after writing its labels.
 */
#include "charts/SkyDrawing.h"

#include <cmath>

#include "astro/Ephemeris.h"
#include "charts/TransitView.h"
#include "orbit/Angles.h"
#include "platform/DateValue.h"
#include "tracking/LocalTime.h"

namespace charts {
namespace {

using orbit::kPi;
// Slots in the body list: ComputeBodyPositions writes the Sun to 0, the Moon to 1 and the planets
// from 2 on.
constexpr int kSunIndex = 0;
constexpr int kMoonIndex = 1;

// Pixel coordinates are truncated toward zero, as the window code does; a NaN or a value
// far outside the picture stays harmless.
int Trunc(double v)
{
    // The test is false for NaN, so NaN and anything beyond ±1e9 give 0 instead of an out-of-range
    // conversion to int.
    if (!(v > -1e9 && v < 1e9)) return 0;
    return int(v);
}

void SetFont(platform::Canvas& canvas, int points, platform::Color color)
{
    canvas.font.name = kChartFace;
    canvas.font.size = points;
    canvas.font.color = color;
    canvas.font.bold = false;
}

// Draws a circle of radius r and twelve rays, one every 30°, from r+2 to r+8 pixels out; y
// subtracts the sine because screen y grows downward.
void DrawSunSymbol(platform::Canvas& canvas, int x, int y, int r)
{
    canvas.Ellipse(x - r, y - r, x + r, y + r);
    for (int deg = 0; deg < 360; deg += 30) {
        double a = deg * kPi / 180.0;
        canvas.MoveTo(Trunc(x + std::cos(a) * (r + 2)), Trunc(y - std::sin(a) * (r + 2)));
        canvas.LineTo(Trunc(x + std::cos(a) * (r + 8)), Trunc(y - std::sin(a) * (r + 8)));
    }
}

void DrawFigures(platform::Canvas& canvas, int width, int height, SkyChart& chart)
{
    // A negative figureCount means no figures were built; DrawStarChart then draws loose stars if
    // it has a catalogue, and otherwise nothing is drawn here.
    if (chart.figureCount < 0) return;
    const SkyProjection& p = chart.projection;
    for (const ConstellationFigure& figure : chart.figures) {
        // Set again for each figure so the endpoint dots are filled black, whatever an earlier
        // label or the caller left.
        canvas.brush = {kBlack, platform::BrushStyle::Solid};
        // The bounding box starts inverted, with its minimum at the far edge and its maximum at 0,
        // so the first drawn segment sets it.
        int minX = width, minY = height, maxX = 0, maxY = 0;
        bool drawn = false;
        for (int i = 0; i < figure.segmentCount; ++i) {
            const StarRecord* from = nullptr;
            const StarRecord* to = nullptr;
            // Segments whose index is out of range or whose stars are not in the catalogue are
            // skipped.
            if (!figure.Segment(i, from, to)) continue;
            SkyPoint a = ProjectSky(p, from->rightAscension, from->declination);
            SkyPoint b = ProjectSky(p, to->rightAscension, to->declination);
            // A segment is drawn only when both ends have positive coordinates; a point below the
            // horizon comes back as (0,0) and is dropped this way.
            if (a.x <= 0 || a.y <= 0 || b.x <= 0 || b.y <= 0) continue;
            canvas.pen = {kBlack, 1, platform::PenStyle::Solid};
            // The endpoint dots are sized by magnitude, so a star shared by several segments is
            // drawn once for each segment.
            for (auto [pt, star] : {std::pair{a, from}, std::pair{b, to}}) {
                int r = DotRadius(star->magnitude);
                if (r > 0) canvas.Ellipse(pt.x - r, pt.y - r, pt.x + r, pt.y + r);
            }
            canvas.pen = {kGrey, 1, platform::PenStyle::Solid};
            canvas.MoveTo(a.x, a.y);
            canvas.LineTo(b.x, b.y);
            minX = std::min({minX, a.x, b.x});
            minY = std::min({minY, a.y, b.y});
            maxX = std::max({maxX, a.x, b.x});
            maxY = std::max({maxY, a.y, b.y});
            drawn = true;
        }
        // The name goes at the centre of the drawn segments' bounding box, on a clear brush so its
        // background does not cover the lines.
        if (drawn) {
            canvas.brush.style = platform::BrushStyle::Clear;
            canvas.font.color = kSilver;
            canvas.TextOut((minX + maxX) / 2, (minY + maxY) / 2, figure.name);
            canvas.brush.style = platform::BrushStyle::Solid;
        }
    }
}

// Used when no figures are loaded: each catalogue star with finite fields and a dot radius of 1 to
// 13 is drawn if it lies above the horizon.
void DrawLooseStars(platform::Canvas& canvas, const StarCatalog& catalog, const SkyProjection& p)
{
    canvas.pen = {kBlack, 1, platform::PenStyle::Solid};
    canvas.brush = {kBlack, platform::BrushStyle::Solid};
    for (const StarRecord& star : catalog.records) {
        if (!std::isfinite(star.magnitude) || !std::isfinite(star.rightAscension) ||
            !std::isfinite(star.declination))
            continue;
        const int r = DotRadius(star.magnitude);
        // A magnitude of 5.5 gives trunc(0.5) = 0 and no dot; magnitudes below -7 give more than
        // 13 and are skipped too, e.g. -8 gives 14.
        if (r <= 0 || r > 13) continue;
        const SkyPoint pt = ProjectSky(p, star.rightAscension, star.declination);
        if (pt.x > 0 && pt.y > 0) canvas.Ellipse(pt.x - r, pt.y - r, pt.x + r, pt.y + r);
    }
}

void DrawBodies(platform::Canvas& canvas, double T, SkyChart& chart)
{
    canvas.pen = {kOlive, 1, platform::PenStyle::Solid};
    canvas.brush = {kOlive, platform::BrushStyle::Solid};
    const SkyProjection& p = chart.projection;
    ComputeBodyPositions(chart.bodies, T, p.latitudeDeg, p.siderealHours);
    // Moon minus Sun ecliptic longitude, read after the recomputation so the phase matches T.
    const double elongation =
        chart.bodies[kMoonIndex].eclipticLongitude - chart.bodies[kSunIndex].eclipticLongitude;
    for (const Body& body : chart.bodies) {
        SkyPoint pt = ProjectSky(p, body.rightAscension, body.declination);
        if (pt.x <= 0 || pt.y <= 0) continue;
        // At least 2 pixels: a body listed at magnitude 6 gets DotRadius 0 and is raised to 2, one
        // at 3 keeps 3, and the Sun and Moon at -7 get 13.
        int r = std::max(DotRadius(body.magnitude), 2);
        // The Moon is drawn only as an outline and a terminator, so its brush is clear; the other
        // bodies are filled olive.
        canvas.brush.style =
            body.index == kMoonIndex ? platform::BrushStyle::Clear : platform::BrushStyle::Solid;
        if (body.index == kSunIndex)
            DrawSunSymbol(canvas, pt.x, pt.y, r);
        else if (body.index == kMoonIndex)
            DrawMoonSymbol(canvas, pt.x, pt.y, r, elongation);
        else
            canvas.Ellipse(pt.x - r, pt.y - r, pt.x + r, pt.y + r);
        // The label is written in red on a clear brush, then the olive colour and the solid brush
        // are restored for the next body.
        canvas.brush.style = platform::BrushStyle::Clear;
        canvas.font.color = kRed;
        canvas.TextOut(pt.x + r, pt.y + r, body.name);
        canvas.brush.style = platform::BrushStyle::Solid;
        canvas.font.color = kOlive;
    }
}

void DrawDiscBackground(platform::Canvas& canvas, int width, int height, double time, int s,
                        ChartState& state)
{
    // k is the margin around the disc, scaled by s; the disc radius R leaves k on each side of the
    // width.
    const int k = 60 * s;
    const int cx = width / 2, cy = height / 2, R = width / 2 - k;
    canvas.pen = {kBlack, 1, platform::PenStyle::Solid};
    canvas.brush = {kWhite, platform::BrushStyle::Solid};
    // Clears the area to white; the rectangle extends one pixel past every edge.
    canvas.Rectangle(-1, -1, width + 1, height + 1);
    // Solar replay draws the Sun as a red outline; lunar replay leaves the disc to DrawMoonDisc.
    if (state.viewMode == kSolarReplay) {
        canvas.pen.color = kRed;
        canvas.Ellipse(k, cy - R, width - k, cy + R);
    } else {
        DrawMoonDisc(canvas, width, height, time, s, state);
    }
    canvas.pen = {kBlack, 1, platform::PenStyle::Solid};
    canvas.brush.style = platform::BrushStyle::Clear;
    SetFont(canvas, 12 * s, kBlack);
    // The width and height of one glyph place the left label just outside the rim and the top
    // label above it, each 5 pixels from the disc.
    const int w = canvas.TextWidth("左");
    const int h = canvas.TextHeight("左");
    canvas.font.color = kBlue;
    canvas.TextOut(k - w - 5, cy, "左");
    canvas.TextOut(cx, cy - R - 5 - h, "天顶");
    canvas.TextOut(width - k + 5, cy, "右");
    canvas.TextOut(cx, cy + R + 5, "地平线");
    canvas.brush.style = platform::BrushStyle::Solid;
    // Leaves the font at 9*s, as DrawStarChart does, for whatever is drawn next.
    canvas.font.size = 9 * s;
}

} // namespace

SkyPoint ProjectSky(const SkyProjection& p, double rightAscension, double declination)
{
    // angle1 is the azimuth and angle2 the altitude passed on to ProjectHorizontal; the distance
    // is given as 1 because only the angles are used.
    astro::SphericalPosition h = astro::HorizontalFromEquatorial(
        p.siderealHours, p.latitudeDeg, astro::SphericalPosition{rightAscension, declination, 1});
    return ProjectHorizontal(p, double(h.angle1), double(h.angle2));
}

SkyPoint ProjectHorizontal(const SkyProjection& p, double A, double alt)
{
    // An altitude below 0, or NaN, gives (0,0) with aboveHorizon false.
    if (!(alt >= 0)) return {};
    // The distance from the centre falls linearly with altitude: π/2 gives 0 (the zenith at the
    // centre), π/4 gives half the radius, and 0 gives the full radius on the horizon circle.
    const int rho = Trunc((1 - alt * 2 / kPi) * p.radius);
    // Azimuth 0 (south) puts the point below the centre and π/2 (west) to its right, matching the
    // 南 and 西 labels of DrawStarChart.
    return {Trunc(std::sin(A) * rho + p.cx), Trunc(std::cos(A) * rho + p.cy), true};
}

int DotRadius(double magnitude)
{
    // Magnitude 3 gives 3, magnitude -7 gives 13, and magnitude 5.9 gives trunc(0.1) = 0.
    return Trunc(6 - magnitude);
}

void ComputeBodyPositions(BodyList& bodies, double T, double latitudeDeg, double siderealHours)
{
    using astro::SphericalPosition;
    const long double t = T;
    // The Earth's heliocentric position; subtracting it from any heliocentric position gives the
    // geocentric one.
    const SphericalPosition earth{
        astro::NormalizeAngle(astro::PlanetSeries(astro::kEarth, 0, t, -1)),
        astro::PlanetSeries(astro::kEarth, 1, t, -1), astro::PlanetSeries(astro::kEarth, 2, t, -1)};
    // Planets: geometric geocentric ecliptic position, then the apparent one from the
    // light-retarded heliocentric position.
    for (int b = 1; b <= 7; ++b) {
        const SphericalPosition helio{astro::NormalizeAngle(astro::PlanetSeries(b, 0, t, -1)),
                                      astro::PlanetSeries(b, 1, t, -1),
                                      astro::PlanetSeries(b, 2, t, -1)};
        const SphericalPosition geo = astro::SphericalDifference(helio, earth);
        const SphericalPosition eq = astro::EclipticToEquatorial(
            astro::SphericalDifference(astro::PlanetLightTime(b, t, -1), earth));
        // Series b fills slot b+1, so b = 1..7 fill slots 2..8 after the Sun and the Moon.
        Body& body = bodies[size_t(b + 1)];
        body.eclipticLongitude = double(geo.angle1);
        body.eclipticLatitude = double(geo.angle2);
        body.rightAscension = double(eq.angle1);
        body.declination = double(eq.angle2);
    }
    const SphericalPosition moon{astro::NormalizeAngle(astro::MoonSeries(0, t, -1)),
                                 astro::MoonSeries(1, t, -1), astro::MoonSeries(2, t, -1)};
    // Subtracting the site's vector makes the Moon's equatorial position topocentric; its ecliptic
    // values stay geocentric.
    const SphericalPosition moonEq = astro::SphericalDifference(
        astro::EclipticToEquatorial(moon), astro::SiteVector(latitudeDeg, siderealHours, 0));
    bodies[1].eclipticLongitude = double(moon.angle1);
    bodies[1].eclipticLatitude = double(moon.angle2);
    bodies[1].rightAscension = double(moonEq.angle1);
    bodies[1].declination = double(moonEq.angle2);
    // The Sun's geocentric position is the origin minus the Earth's heliocentric one.
    const SphericalPosition sun = astro::SphericalDifference({0, 0, 0}, earth);
    const SphericalPosition sunEq = astro::EclipticToEquatorial(sun);
    bodies[0].eclipticLongitude = double(sun.angle1);
    bodies[0].eclipticLatitude = double(sun.angle2);
    bodies[0].rightAscension = double(sunEq.angle1);
    bodies[0].declination = double(sunEq.angle2);
}

void DrawMoonSymbol(platform::Canvas& canvas, int x, int y, int r, double elongation)
{
    // A positive signed elongation is treated as waxing; when waning, d is made positive after the
    // outline so the rest handles a single case.
    double d = orbit::SignedAngle(elongation);
    const bool waxing = d > 0;
    // The lit half of the outline: the right half while waxing, the left one while waning.
    if (waxing) {
        canvas.Arc(x - r, y - r, x + r, y + r, x, y + r, x, y - r);
    } else {
        canvas.Arc(x - r, y - r, x + r, y + r, x, y - r, x, y + r);
        d = -d;
    }
    // v is how far the terminator crosses the horizontal diameter from the lit edge, and e is its
    // distance from the centre, r·|cos d|; with r = 10, d = 0 gives v = 0 and e = 10, while d =
    // π/2 gives v = 10 and e = 0.
    const int v = Trunc(r - std::cos(d) * r);
    const int e = std::abs(r - v);
    // Near quarter phase the terminator is the vertical diameter; the circle formula below divides
    // by e, so small values take this path.
    if (e < 2) {
        canvas.MoveTo(x, y - r);
        canvas.LineTo(x, y + r);
        return;
    }
    // The terminator: the circle through the disc's top, bottom and the point px on the
    // horizontal diameter; the arc kept is the one through px.
    const int px = waxing ? x + r - v : x - r + v;
    // B is the radius of that circle, (r² + e²)/(2e) in integer arithmetic: r = 10 and d = π/3
    // give v = 5, e = 5 and B = (20 + 5)/2 = 12, and when waxing px = x+5 with the centre at x−7.
    const int B = (r * r / e + e) / 2;
    const int centre = px > x ? px - B : px + B;
    // Which side of the circle's centre px lies on decides which of the two arcs between the
    // disc's top and bottom is drawn.
    if (px > centre)
        canvas.Arc(centre - B, y - B, centre + B, y + B, x, y + r, x, y - r);
    else
        canvas.Arc(centre - B, y - B, centre + B, y + B, x, y - r, x, y + r);
}

void DrawStarChart(platform::Canvas& canvas, int width, int height, double latitudeDeg,
                   double siderealHours, double T, int s, SkyChart& chart,
                   const StarCatalog* catalog)
{
    // The horizon circle's radius leaves 15*s on each side of the width.
    const int R = width / 2 - 15 * s;
    const int cx = width / 2, cy = height / 2;
    canvas.pen = {kBlack, 1, platform::PenStyle::Solid};
    canvas.brush = {kWhite, platform::BrushStyle::Solid};
    canvas.Rectangle(-1, -1, width + 1, height + 1);
    canvas.Ellipse(15 * s, cy - R, width - 15 * s, cy + R);

    canvas.brush.style = platform::BrushStyle::Clear;
    SetFont(canvas, 12 * s, kBlue);
    // East is on the left, west on the right and south at the bottom, as ProjectHorizontal places
    // the azimuths.
    canvas.TextOut(0, cy, "东");
    canvas.TextOut(cx, cy - cx - 5, "北");
    canvas.TextOut(width - 15 * s, cy, "西");
    canvas.TextOut(cx, cy + R, "南");

    canvas.brush.style = platform::BrushStyle::Solid;
    canvas.font.size = 9 * s;
    // Stored before drawing: every ProjectSky call below, and any later one for this chart, reads
    // it.
    chart.projection = SkyProjection{latitudeDeg, siderealHours, cx, cy, R};

    // Loose stars are drawn only when the figures are missing and a catalogue was passed.
    if (chart.figureCount < 0 && catalog)
        DrawLooseStars(canvas, *catalog, chart.projection);
    else
        DrawFigures(canvas, width, height, chart);
    DrawBodies(canvas, T, chart);
}

void DrawSkyArea(platform::Canvas& canvas, int width, int height, double time, int s,
                 ChartState& state)
{
    switch (state.viewMode) {
    case kRealTime:
    case kForecastReplay: {
        state.pictureTitle.clear();
        const tracking::TrackingState& t = state.tracking;
        // The displayed local time as a UTC date value, from which the local sidereal time at the
        // site's longitude follows.
        const double utc = tracking::ToDateValue(state.Utc(time));
        const double lst = double(astro::LocalSiderealHours(utc, t.siteLongitude));
        // T in Julian centuries: the date value is offset by the constant and divided by 36525
        // days per century.
        const double T = (utc - 36526.5) / 36525.0;
        DrawStarChart(canvas, width, height, t.siteLatitude, lst, T, s, state.sky, state.catalog);
        break;
    }
    case kSolarReplay:
    case kLunarReplay:
        DrawDiscBackground(canvas, width, height, time, s, state);
        break;
    // Other modes draw nothing here.
    default:
        break;
    }
}

double ChartState::Now() const
{
    // A nonzero now pins the clock; 0 uses the platform's current time.
    return now != 0 ? now : platform::Now();
}

double ChartState::Local(const orbit::DateTime& utc) const
{
    // An unset UTC time maps to 0.0 instead of a converted date.
    return predict::IsSet(utc) ? tracking::UtcToLocal(utc, tracking.zone) : 0.0;
}

orbit::DateTime ChartState::Utc(double local) const
{
    return tracking::LocalToUtc(local, tracking.zone);
}

} // namespace charts
