/*
 * Gives the Sun's or the Moon's geocentric place from the series and turns it into what a site
 * sees. PlaceFromSite subtracts the site's own position for the Moon only, then converts to
 * horizontal coordinates at the local sidereal time. BodyFromSite chains both steps.
 */
#include "predict/BodyPlace.h"

#include "orbit/Constants.h"

namespace predict {

astro::SphericalPosition BodyGeocentric(TransitBody body, const orbit::DateTime& utc)
{
    if (body == TransitBody::Moon) return astro::MoonEquatorial(utc, kSearchTermCount);
    astro::SphericalPosition sun = astro::SunEquatorial(utc, kSearchTermCount);
    // The Sun's series gives its distance in astronomical units; scaling it to km puts it in the
    // same unit as the Moon's place.
    sun.distance *= orbit::kAstronomicalUnitKm;
    return sun;
}

BodyPlace PlaceFromSite(TransitBody body, const astro::SphericalPosition& geocentric,
                        const orbit::DateTime& utc, const astro::Site& site)
{
    BodyPlace p;
    p.geocentric = geocentric;
    const long double theta = astro::LocalSiderealHours(utc, site.longitudeDeg);
    p.seen = body == TransitBody::Moon
                 ? astro::SphericalDifference(
                       geocentric, astro::SiteVector(site.latitudeDeg, theta, site.altitudeKm))
                 : geocentric;
    p.horizontal = astro::HorizontalFromEquatorial(theta, site.latitudeDeg, p.seen);
    return p;
}

BodyPlace BodyFromSite(TransitBody body, const orbit::DateTime& utc, const astro::Site& site)
{
    return PlaceFromSite(body, BodyGeocentric(body, utc), utc, site);
}

} // namespace predict
