/*
 * Draws the world map for one instant: it finds the sub-solar point, turns the day/night boundary
 * into a closed pixel polygon, paints that polygon into a mask and halves the map's brightness
 * wherever the mask stays black, then draws the boundary, site, station sub-point and ground
 * tracks over it. Every position goes through one equirectangular projection, longitude -pi at x 0
 * and the north pole at y 0. DrawWorldMap keeps its buffers in MapLayers, so each call overwrites
 * the previous polygon, mask and tracks instead of allocating.
 */
#include "charts/EarthMap.h"

#include "orbit/Angles.h"
#include "platform/DateValue.h"

#include <cmath>

#include "astro/Ephemeris.h"
#include "astro/SatelliteQueries.h"
#include "tracking/LocalTime.h"

namespace charts {
namespace {

using orbit::kPi;
// One degree in radians: the latitude step of the boundary trace and the least movement that keeps
// a new ground-track point.
constexpr double kDegree = 0.017453292519943295;
// Below this cosine a parallel is treated as a pole, where the boundary formula divides by nearly
// zero.
constexpr double kPoleCosine = 1e-7;
constexpr double kEquinoxDeclination = 0.001;
constexpr double kTrackRadiusKm = 6370;
// Two branches of at most 181 parallels each.
constexpr size_t kMaxBoundaryPoints = 2 * 182;

constexpr platform::Color kBoundaryGrey = platform::Rgb(128, 128, 128);
constexpr platform::Color kSiteYellow = platform::Rgb(255, 255, 0);
constexpr platform::Color kStationGreen = platform::Rgb(0, 128, 0);
constexpr platform::Color kTrackWhite = platform::Rgb(255, 255, 255);

// Truncates toward zero like int(), but NaN, infinities and anything beyond plus or minus 1e9
// become pixel 0 instead of an undefined conversion.
int Trunc(double v)
{
    if (!(v > -1e9 && v < 1e9)) return 0;
    return int(v);
}

// X(-pi) is 0 and X(pi) is Wm; Y(pi/2) is 0 and Y(-pi/2) is Hm. With Wm 749, longitude 0 lands at
// 374.5, truncated to 374.
struct MapProjection {
    int Wm, Hm;
    double X(double lon) const { return (lon + kPi) * Wm / (2 * kPi); }
    double Y(double lat) const { return (kPi / 2 - lat) * Hm / kPi; }
};

} // namespace

SubSolar SubSolarPoint(double utcTime)
{
    // T counts centuries of 36525 days from the date value 36526.5.
    const long double T = (utcTime - 36526.5) / 36525.0;
    const astro::SphericalPosition sun = astro::SunEquatorial(T, -1);
    const double theta = double(astro::LocalSiderealHours(utcTime, 0));
    // Hour angle of the Sun at Greenwich in hours: sidereal time minus the right ascension
    // (angle1, radians turned into hours). The sub-solar point lies h hours west, so h of 6 gives
    // longitude -pi/2.
    double h = theta - double(sun.angle1) * 12 / kPi;
    if (h < 0) h += 24;
    double lon = -h * kPi / 12;
    return {orbit::SignedAngle(lon), double(sun.angle2)};
}

// With k/c equal to tan(declination)·tan(phi), m is asin of that, and the boundary sits pi/2 + m
// east or west of the sub-solar longitude. At an equinox m is 0 and the boundary is 90 degrees
// either side of it.
bool BoundaryLongitude(double phi, double declination, double subSolarLongitude, bool east,
                       double& longitude)
{
    const double c = std::cos(phi);
    const double k = std::tan(declination) * std::sin(phi);
    // At a pole the parallel is a single point; it is kept only when the declination is within
    // 0.001 rad of zero, and the declination itself is stored as its longitude.
    if (std::fabs(c) < kPoleCosine) {
        if (std::fabs(declination) < kEquinoxDeclination) {
            longitude = declination;
            return true;
        }
        return false;
    }
    // A ratio beyond plus or minus 1 means the whole parallel is in day or in night, so there is
    // no crossing; a non-finite k from tan is rejected the same way.
    if (std::fabs(c) < std::fabs(k) || !std::isfinite(k)) return false;
    const double m = std::asin(std::clamp(k / c, -1.0, 1.0));
    if (east) {
        longitude = orbit::SignedAngle(subSolarLongitude + kPi / 2 + m);
    } else {
        longitude = orbit::SignedAngle(subSolarLongitude - kPi / 2 - m);
    }
    return true;
}

// The two branches are traced so that the points run round the night side, and are then rotated to
// start where the longitude wraps. This gives a line across the map from left to right, which is
// closed along the dark pole.
void NightPolygon(const SubSolar& sun, int Wm, int Hm, std::vector<platform::Point>& polygon)
{
    // Fixed arrays sized for two branches, so tracing allocates nothing; n counts kept points and
    // never passes the capacity.
    std::array<double, kMaxBoundaryPoints> lon{}, lat{};
    size_t n = 0;
    auto trace = [&](double from, double step, bool east) {
        // Steps down while phi is above -pi/2 or up while below pi/2, in one-degree steps, so each
        // branch yields at most 181 latitudes.
        for (double phi = from; step < 0 ? phi > -kPi / 2 : phi < kPi / 2; phi += step) {
            double l = 0;
            if (n < kMaxBoundaryPoints &&
                BoundaryLongitude(phi, sun.declination, sun.longitude, east, l)) {
                lon[n] = l;
                lat[n] = phi;
                ++n;
            }
        }
    };
    const bool northern = sun.declination >= 0;
    // With declination of zero or above, the west branch is traced from the north pole down and
    // the east branch from the south pole up; the other sign reverses both.
    if (northern) {
        trace(kPi / 2, -kDegree, false);
        trace(-kPi / 2, kDegree, true);
    } else {
        trace(-kPi / 2, kDegree, false);
        trace(kPi / 2, -kDegree, true);
    }
    polygon.clear();
    // No crossing found or a NaN sub-solar longitude leaves the polygon empty, and nothing is
    // filled or outlined.
    if (n == 0 || !std::isfinite(sun.longitude)) return;
    // Index of the first longitude drop, where the traced points cross from +pi to -pi; if none is
    // found it stays 0 and the order is kept.
    size_t jump = 0;
    for (size_t i = 1; i < n; ++i)
        if (lon[i] < lon[i - 1]) {
            jump = i;
            break;
        }
    const MapProjection proj{Wm, Hm};
    for (size_t j = 0; j < n; ++j) {
        const size_t i = (jump + j) % n;
        polygon.push_back({Trunc(proj.X(lon[i])), Trunc(proj.Y(lat[i]))});
    }
    // Pins the ends to the left and right edges, so the boundary spans the map even when the first
    // and last points fall short of plus or minus pi.
    polygon.front().x = 0;
    polygon.back().x = Wm;
    // When the declination is zero or above the south is dark, so the polygon closes through the
    // two bottom corners; otherwise through the two top ones.
    if (northern) {
        polygon.push_back({Wm, Hm});
        polygon.push_back({0, Hm});
    } else {
        polygon.push_back({Wm, 0});
        polygon.push_back({0, 0});
    }
    polygon.push_back(polygon.front());
}

// Each step lasts one minute scaled by the ratio of orbit radius to 6370 km, so an altitude of 400
// km gives about 1.063 minutes per step. A sample is written into slot count, but count only
// advances when the sample moved more than a degree in latitude or longitude from the kept one, so
// near samples overwrite the same slot. The loop stops after 501 propagations, 60 kept points, a
// propagator exception or a non-finite step, keeping what it has.
void ComputeGroundTrack(orbit::SGP4& sgp4, double utcValue, bool forward, GroundTrack& track)
{
    track.count = 0;
    track.positions = 0;
    double t = utcValue;
    while (track.positions < kTrackPositions && track.count < kTrackPoints) {
        orbit::GeodeticPoint g;
        try {
            g = orbit::SubSatellitePoint(sgp4, tracking::FromDateValue(t));
        } catch (const std::exception&) {
            return;
        }
        ++track.positions;
        const int slot = track.count;
        track.longitude[size_t(slot)] = g.longitude;
        track.latitude[size_t(slot)] = g.latitude;
        if (slot == 0 || std::fabs(g.longitude - track.longitude[size_t(slot - 1)]) > kDegree ||
            std::fabs(g.latitude - track.latitude[size_t(slot - 1)]) > kDegree)
            ++track.count;
        const double stepDays = (g.altitude + kTrackRadiusKm) / kTrackRadiusKm / 1440.0;
        if (!std::isfinite(stepDays)) return;
        t += forward ? stepDays : -stepDays;
    }
}

// A pixel jump of more than half the map in either axis between neighbouring points marks the wrap
// across the map edge, so the pen is moved there instead of drawing a line across the whole map.
void DrawTrackLine(platform::Canvas& canvas, const GroundTrack& track, int Wm, int Hm)
{
    const MapProjection proj{Wm, Hm};
    for (int i = 0; i < track.count; ++i) {
        const double x = proj.X(track.longitude[size_t(i)]);
        const double y = proj.Y(track.latitude[size_t(i)]);
        if (i == 0) {
            canvas.MoveTo(Trunc(x), Trunc(y));
            continue;
        }
        const double px = proj.X(track.longitude[size_t(i - 1)]);
        const double py = proj.Y(track.latitude[size_t(i - 1)]);
        if (std::abs(Trunc(x - px)) > Wm / 2 || std::abs(Trunc(y - py)) > Hm / 2)
            canvas.MoveTo(Trunc(x), Trunc(y));
        else
            canvas.LineTo(Trunc(x), Trunc(y));
    }
}

// Each point becomes a 4-pixel disc in the current pen and brush.
void DrawTrackDots(platform::Canvas& canvas, const GroundTrack& track, int Wm, int Hm)
{
    const MapProjection proj{Wm, Hm};
    for (int i = 0; i < track.count; ++i) {
        const double x = proj.X(track.longitude[size_t(i)]);
        const double y = proj.Y(track.latitude[size_t(i)]);
        canvas.Ellipse(Trunc(x - 2), Trunc(y - 2), Trunc(x + 2), Trunc(y + 2));
    }
}

// The cases follow the ViewMode values 0 to 3; other modes get an empty caption, which is then not
// drawn.
std::string_view ModeCaption(int viewMode)
{
    switch (viewMode) {
    case 0:
        return "实时";
    case 1:
        return "预报 5倍速";
    case 2:
        return "凌日";
    case 3:
        return "凌月";
    default:
        return {};
    }
}

void DrawWorldMap(platform::Canvas& canvas, const platform::Bitmap32& mapImage, MapLayers& layers,
                  tracking::TrackingState& state, double localTime, std::string_view timeText,
                  int viewMode)
{
    // Width and height minus one make longitude +pi and the south pole fall on the last pixel
    // column and row.
    const int W = canvas.Width(), H = canvas.Height();
    if (W <= 0 || H <= 0) return;
    const MapProjection proj{W - 1, H - 1};

    // Night side: the polygon is filled black on a white mask; every pixel left black is
    // darkened to half its brightness.
    const double U = tracking::ToDateValue(tracking::LocalToUtc(localTime, state.zone));
    // U is the UTC date value of the shown local time in the site's zone; the night side and both
    // tracks use this same instant.
    NightPolygon(SubSolarPoint(U), proj.Wm, proj.Hm, layers.polygon);
    // The mask is resized only when the canvas size changes.
    if (layers.nightMask.Width() != W || layers.nightMask.Height() != H)
        layers.nightMask.SetSize(W, H);
    layers.nightMask.Fill(0);
    {
        platform::Canvas mask(layers.nightMask);
        mask.brush = {kTrackWhite, platform::BrushStyle::Solid};
        mask.FillRect(-1, -1, W + 1, H + 1);
        // The pen is black too, so the polygon's outline also counts as night in the mask.
        mask.brush = {0, platform::BrushStyle::Solid};
        mask.pen = {0, 1, platform::PenStyle::Solid};
        mask.Polygon(layers.polygon);
    }
    platform::Bitmap32& frame = canvas.Target();
    for (int y = 0; y < H; ++y) {
        const platform::Color* m = layers.nightMask.ScanLine(y);
        platform::Color* out = frame.ScanLine(y);
        const platform::Color* map = y < mapImage.Height() ? mapImage.ScanLine(y) : nullptr;
        for (int x = 0; x < W; ++x) {
            const platform::Color p = map && x < mapImage.Width() ? map[x] : 0;
            // Shifting the whole pixel right one bit and masking with 0x7F7F7F halves each channel
            // without bits spilling into the next lower one, so 0xFF8040 becomes 0x7F4020. Pixels
            // outside the map image start black.
            out[x] = m[x] == 0 ? (p >> 1) & 0x7F7F7Fu : p;
        }
    }

    canvas.pen = {kBoundaryGrey, 1, platform::PenStyle::Solid};
    // The grey outline follows the same polygon, closing edges along the map edge included.
    canvas.Polyline(layers.polygon);

    canvas.pen = {kSiteYellow, 1, platform::PenStyle::Solid};
    canvas.brush = {kSiteYellow, platform::BrushStyle::Solid};
    const int sx = Trunc(proj.X(orbit::DegreesToRadians(state.siteLongitude)));
    const int sy = Trunc(proj.Y(orbit::DegreesToRadians(state.siteLatitude)));
    canvas.Ellipse(sx - 4, sy - 4, sx + 4, sy + 4);

    if (tracking::HasTrackingObjects(state)) {
        // Both tracks start at U, so the first point of the past track is the current sub-point,
        // marked by the green disc of radius 10.
        ComputeGroundTrack(*state.sgp4, U, false, layers.past);
        ComputeGroundTrack(*state.sgp4, U, true, layers.future);
        if (layers.past.count > 0) {
            const int x = Trunc(proj.X(layers.past.longitude[0]));
            const int y = Trunc(proj.Y(layers.past.latitude[0]));
            canvas.pen = {kStationGreen, 1, platform::PenStyle::Solid};
            canvas.brush = {kStationGreen, platform::BrushStyle::Solid};
            canvas.Ellipse(x - 10, y - 10, x + 10, y + 10);
        }
        canvas.pen = {kTrackWhite, 1, platform::PenStyle::Solid};
        canvas.brush = {kTrackWhite, platform::BrushStyle::Solid};
        DrawTrackLine(canvas, layers.past, proj.Wm, proj.Hm);
        DrawTrackDots(canvas, layers.future, proj.Wm, proj.Hm);
    }

    canvas.brush.style = platform::BrushStyle::Clear;
    canvas.font = platform::Font{};
    canvas.font.color = kTrackWhite;
    // The time text is right-aligned 10 pixels from the right edge, with the mode caption 2 pixels
    // below it.
    const int tw = canvas.TextWidth(timeText);
    const int th = canvas.TextHeight(timeText);
    canvas.TextOut(W - tw - 10, 5, timeText);
    const std::string_view caption = ModeCaption(viewMode);
    if (!caption.empty()) canvas.TextOut(W - canvas.TextWidth(caption) - 10, th + 7, caption);
    // The brush style is reset to Solid so later drawing on this canvas does not inherit Clear.
    canvas.brush.style = platform::BrushStyle::Solid;
}

} // namespace charts
