// ephemeris TIME: Sun, Moon and planets for one local time at the site.

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/Tracking.h"

#include "astro/Ephemeris.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "tracking/LocalTime.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Row {
    const char* body;
    astro::SphericalPosition ecliptic;   // geocentric, of date
    astro::SphericalPosition equatorial; // ra, dec, distance
    astro::SphericalPosition horizontal; // azimuth from north, altitude
};

// Scales in long double first and narrows to double only at the end. For example, kPi/2 gives 90.
double Deg(long double rad)
{
    return double(rad * 180.0L / astro::kPi);
}

// Ecliptic of date from right ascension and declination, with the same fixed obliquity.
astro::SphericalPosition EquatorialToEcliptic(const astro::SphericalPosition& eq)
{
    // Rotates about the x axis by the obliquity: lon = atan2(sin α cos ε + tan δ sin ε, cos α) and
    // lat = asin(sin δ cos ε − cos δ sin ε sin α). The distance passes through unchanged.
    const long double se = std::sin(astro::kObliquity), ce = std::cos(astro::kObliquity);
    const long double sa = std::sin(eq.angle1);
    const long double lon =
        astro::NormalizeAngle(std::atan2(sa * ce + std::tan(eq.angle2) * se, std::cos(eq.angle1)));
    const long double s = std::sin(eq.angle2) * ce - std::cos(eq.angle2) * se * sa;
    // Clamping keeps a sine that rounding pushed just past ±1 from making asin return NaN.
    return {lon, std::asin(std::fmax(-1.0L, std::fmin(1.0L, s))), eq.distance};
}

// Horizontal coordinates are always derived here from the equatorial position given, so callers
// supply only ecliptic and equatorial places.
Row MakeRow(const char* body, const astro::SphericalPosition& ecliptic,
            const astro::SphericalPosition& equatorial, const orbit::DateTime& utc,
            const astro::Site& site)
{
    astro::SphericalPosition h = astro::BodyHorizontal(utc, equatorial, site);
    // For example, a body due south has BodyHorizontal azimuth 0; adding π makes it π, which
    // prints as 180°.
    h.angle1 = astro::NormalizeAngle(h.angle1 + astro::kPi); // from the south to from the north
    return {body, ecliptic, equatorial, h};
}

// The arguments are joined with spaces, so a date and a time of day given as two arguments become
// one text, as in the look command.
int RunEphemeris(const cli::GlobalOptions& options, const std::vector<std::string>& args)
{
    if (args.empty()) throw cli::UsageError("ephemeris needs TIME (local, \"yyyy/M/d H:mm:ss\")");
    std::string text;
    for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
    const auto local = platform::TextToDateTime(text);
    if (!local) throw cli::UsageError("bad time \"" + text + "\" (use \"yyyy/M/d H:mm:ss\")");
    // Before 1900 the window's date values turn negative; after 9998 the zone shift can
    // leave the calendar.
    if (*local < platform::EncodeDate(1900, 1, 1) || *local >= platform::EncodeDate(9999, 1, 1))
        throw cli::UsageError("TIME must lie between 1900/1/1 and 9998/12/31");

    // The site and zone as every other command takes them; no element set is needed.
    tracking::TrackingState state;
    // The zone set here decides how the local TIME maps to UTC below.
    cli::PrepareSite(options, state, true);
    const astro::Site site{state.siteLongitude, state.siteLatitude, state.siteAltitude};
    const orbit::DateTime utc = tracking::LocalToUtc(*local, state.zone);
    // The offset in minutes at this instant, used only for the "UTC±" part of the text header.
    const int zoneMinutes = state.zone.OffsetAt(utc);
    const long double T = astro::JulianCenturies(utc);

    std::vector<Row> rows;
    // n = -1 gives the row "sun" and n = 10 the row "sun10"; the usage text calls these all terms
    // and 10. The same n goes to both the Earth series and SunEquatorial.
    for (int n : {-1, 10}) {
        // Body 0 of PlanetSeries is Earth; components 0, 1 and 2 are longitude, latitude and
        // distance.
        const astro::SphericalPosition earth{astro::NormalizeAngle(astro::PlanetSeries(0, 0, T, n)),
                                             astro::PlanetSeries(0, 1, T, n),
                                             astro::PlanetSeries(0, 2, T, n)};
        // The Sun sits at the heliocentric origin, so its geocentric ecliptic place is the origin
        // taken relative to Earth.
        const auto ecl = astro::SphericalDifference({0, 0, 0}, earth);
        rows.push_back(
            MakeRow(n < 0 ? "sun" : "sun10", ecl, astro::SunEquatorial(utc, n), utc, site));
    }
    // The Moon's ecliptic place comes straight from its series with every term (-1).
    const astro::SphericalPosition moonEcl{astro::NormalizeAngle(astro::MoonSeries(0, T, -1)),
                                           astro::MoonSeries(1, T, -1),
                                           astro::MoonSeries(2, T, -1)};
    rows.push_back(MakeRow("moon", moonEcl, astro::MoonEquatorial(utc, -1), utc, site));
    // Seen from the site, the ecliptic place is the topocentric one.
    const auto moonTopo = astro::MoonTopocentric(utc, -1, site);
    // No ecliptic series exists for the site, so the topocentric equatorial place is rotated back
    // to the ecliptic.
    rows.push_back(MakeRow("moon_topo", EquatorialToEcliptic(moonTopo), moonTopo, utc, site));

    // Entry 0 stays empty so that the names line up with body numbers 1 to 7, which the loop uses
    // directly.
    static const char* kPlanetNames[8] = {"",        "mercury", "venus",  "mars",
                                          "jupiter", "saturn",  "uranus", "neptune"};
    const astro::SphericalPosition earthNow{astro::PlanetSeries(0, 0, T, -1),
                                            astro::PlanetSeries(0, 1, T, -1),
                                            astro::PlanetSeries(0, 2, T, -1)};
    for (int body = 1; body <= 7; ++body) {
        // The planet's light-time place relative to Earth now. Its equatorial place is then
        // rotated from that ecliptic one with the fixed obliquity.
        const auto ecl = astro::SphericalDifference(astro::PlanetLightTime(body, T, -1), earthNow);
        rows.push_back(
            MakeRow(kPlanetNames[body], ecl, astro::EclipticToEquatorial(ecl), utc, site));
    }

    // Machine output gives full precision through cli::Full; the text below rounds to six
    // decimals.
    if (options.csv || options.json) {
        using K = cli::FieldKind;
        cli::Table t;
        t.fields = {{"body", K::Text},     {"ecl_lon_deg", K::Number}, {"ecl_lat_deg", K::Number},
                    {"ra_deg", K::Number}, {"dec_deg", K::Number},     {"distance", K::Number},
                    {"az_deg", K::Number}, {"alt_deg", K::Number}};
        t.offsetColumn = false; // one time for all rows: the query's
        for (const Row& r : rows)
            t.rows.push_back({{r.body},
                              {cli::Full(Deg(r.ecliptic.angle1))},
                              {cli::Full(Deg(r.ecliptic.angle2))},
                              {cli::Full(Deg(r.equatorial.angle1))},
                              {cli::Full(Deg(r.equatorial.angle2))},
                              {cli::Full(double(r.equatorial.distance))},
                              {cli::Full(Deg(r.horizontal.angle1))},
                              {cli::Full(Deg(r.horizontal.angle2))}});
        cli::PrintTable(options, t, cli::QueryOf("ephemeris", state, utc));
        return 0;
    }
    std::printf("local %s (UTC%s%s), site %s, %s, %s km\n",
                platform::DateTimeToText(*local).c_str(), zoneMinutes < 0 ? "" : "+",
                orbit::OffsetText(zoneMinutes).c_str(),
                platform::FloatToText(site.longitudeDeg).c_str(),
                platform::FloatToText(site.latitudeDeg).c_str(),
                platform::FloatToText(site.altitudeKm).c_str());
    std::printf("%-10s %12s %11s %12s %11s %18s %12s %11s\n", "body", "ecl_lon_deg", "ecl_lat_deg",
                "ra_deg", "dec_deg", "distance", "az_deg", "alt_deg");
    for (const Row& r : rows) {
        // Only "moon" and "moon_topo" start with "mo". Mercury and Mars start "me" and "ma", so
        // only Moon rows get kilometres.
        const bool km = r.body[0] == 'm' && r.body[1] == 'o';
        char dist[32];
        // Moon distances print in km to a metre; the others print in AU to nine decimals.
        std::snprintf(dist, sizeof dist, km ? "%.3f km" : "%.9f AU", double(r.equatorial.distance));
        std::printf("%-10s %12.6f %11.6f %12.6f %11.6f %18s %12.6f %11.6f\n", r.body,
                    Deg(r.ecliptic.angle1), Deg(r.ecliptic.angle2), Deg(r.equatorial.angle1),
                    Deg(r.equatorial.angle2), dist, Deg(r.horizontal.angle1),
                    Deg(r.horizontal.angle2));
    }
    return 0;
}

cli::RegisterCommand
    reg("ephemeris",
        "ephemeris TIME   Sun (all terms and 10), Moon (geocentric and from the site), "
        "planets (light time) at local TIME: ecliptic, RA/Dec, distance (AU; km "
        "for the Moon), azimuth from north and altitude",
        &RunEphemeris);

} // namespace
