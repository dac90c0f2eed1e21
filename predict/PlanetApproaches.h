// Close approaches of the station to the bright planets as the site sees them, and its
// crossings of their discs, timed to a hundredth of a second.
#pragma once

#include "astro/Ephemeris.h"
#include "orbit/DateTime.h"
#include "predict/Progress.h"
#include "predict/SearchContext.h"

#include <span>
#include <string_view>
#include <vector>

namespace predict {

// Mercury to Saturn (astro::kMercury ... astro::kSaturn).
inline constexpr int kFirstPlanet = astro::kMercury;
inline constexpr int kLastPlanet = astro::kSaturn;
inline constexpr double kDefaultApproachDeg = 1.0;
// Beyond this the "approach" is no longer near enough to plan a photograph around.
inline constexpr double kMaxApproachDeg = 5.0;

// "mercury" ... "saturn"; nullptr outside the five.
const char* PlanetName(int body);
// The body of a lower-case English name, or 0.
int PlanetFromName(std::string_view name);
// The Sun's altitude (degrees) below which the planet can be seen: Venus and Jupiter are
// bright enough in twilight, the others need the sky dark (Sun below -6 degrees).
double DarkEnoughSunAltitudeDeg(int body);
// Visual magnitude from the heliocentric distance r, the distance from the observer delta
// and the Earth-Sun distance (AU); Saturn's rings from the observer's latitude over them.
double PlanetMagnitude(int body, double r, double delta, double sunDistance,
                       double ringSinLatitude);

// The planet as the site sees it: light-time corrected, with its parallax.
struct PlanetPlace {
    astro::SphericalPosition seen; // (ra, dec, km) from the site
    double azimuth = 0;            // rad from the north through the east
    double altitude = 0;           // rad
    double radiusDeg = 0;          // apparent semi-diameter
    double magnitude = 0;
};
PlanetPlace PlanetFromSite(int body, const orbit::DateTime& utc, const astro::Site& site);

// Great-circle separation (degrees) of two (azimuth, altitude) directions.
double SkySeparationDeg(double az1, double alt1, double az2, double alt2);

struct PlanetApproach {
    int body = 0;
    orbit::DateTime time; // the closest approach, to a hundredth of a second
    double separationDeg = 0;
    double stationAzimuthDeg = 0, stationAltitudeDeg = 0, stationRangeKm = 0;
    double bodyAzimuthDeg = 0, bodyAltitudeDeg = 0;
    double bodyRadiusArcsec = 0, bodyMagnitude = 0;
    double sunAltitudeDeg = 0;
    bool transit = false;       // the station crosses the disc
    orbit::DateTime start, end; // entry and exit of the disc when it does
};
using PlanetApproachList = std::vector<PlanetApproach>;

// Approaches within withinDeg, in time order, over 'days' days from start: the local
// minima of the separation at which the planet stands at least 10 degrees up and the Sun
// is low enough to see it.
PlanetApproachList PlanetApproaches(const SearchContext& c, std::span<const int> bodies,
                                    double withinDeg, orbit::DateTime start, int days,
                                    Progress& progress);

} // namespace predict
