#include "predict/ChaserFields.h"

#include "orbit/Angles.h"
#include "predict/TransitStrip.h"

#include <cmath>
#include <exception>

namespace predict {

namespace {

ChaserBounds BoundsOf(const ChaserNumbers& n)
{
    ChaserBounds b;
    if (!n.strip.valid) return b;
    b.widthKm = n.strip.WidthKm();
    if (n.rms) {
        b.timeUncertaintyS = n.timeUncertaintyS;
        b.lineUncertaintyKm = n.lineUncertaintyKm;
    }
    return b;
}

double AzimuthDeg(const SearchContext& c, const orbit::DateTime& utc)
{
    if (!IsSet(utc)) return kUnknown;
    try {
        return orbit::RadiansToDegrees(c.Look(utc).azimuth);
    } catch (const std::exception&) {
        return kUnknown; // a propagation failure leaves the direction unknown
    }
}

} // namespace

void AddChaserNumbers(const SearchContext& c, TransitList& list)
{
    const orbit::GeodeticPoint site(c.site.latitudeDeg, c.site.longitudeDeg, c.site.altitudeKm,
                                    true);
    for (TransitEvent& e : list) {
        const ChaserNumbers n = ChaserNumbersAt(c.sgp4, e.body, site, e.middle, c.targetSize);
        e.chaser = BoundsOf(n);
        e.offsetKm = n.strip.valid ? n.strip.offsetKm : kUnknown;
        e.offsetAzimuthDeg =
            n.strip.valid ? orbit::RadiansToDegrees(n.strip.offsetAzimuth) : kUnknown;
    }
}

void AddChaserNumbers(const SearchContext& c, NearbyList& list)
{
    for (NearbyCrossing& e : list) {
        const orbit::GeodeticPoint point(e.latitudeDeg, e.longitudeDeg, c.site.altitudeKm, true);
        e.chaser = BoundsOf(ChaserNumbersAt(c.sgp4, e.body, point, e.time, c.targetSize));
        e.bearingDeg = orbit::RadiansToDegrees(
            BearingRad(c.site.longitudeDeg, c.site.latitudeDeg, e.longitudeDeg, e.latitudeDeg));
    }
}

void AddChaserNumbers(const SearchContext& c, PassList& list)
{
    for (PassEvent& e : list) {
        e.riseAzimuthDeg = AzimuthDeg(c, e.rise);
        e.culminationAzimuthDeg = AzimuthDeg(c, e.culmination);
        e.setAzimuthDeg = AzimuthDeg(c, e.set);
        e.visibleStartAzimuthDeg = AzimuthDeg(c, e.visibleStart);
        e.visibleEndAzimuthDeg = AzimuthDeg(c, e.visibleEnd);
    }
}

void AddChaserNumbers(const SearchContext& c, EventLists& lists)
{
    AddChaserNumbers(c, lists.passes);
    AddChaserNumbers(c, lists.transits);
    AddChaserNumbers(c, lists.nearby);
}

std::string UncertaintyText(const ChaserBounds& b)
{
    ChaserNumbers n;
    n.strip.valid = std::isfinite(b.widthKm);
    n.strip.halfWidthKm = 0.5 * b.widthKm;
    if (std::isfinite(b.timeUncertaintyS) && std::isfinite(b.lineUncertaintyKm)) {
        n.rms = PositionErrorRms{};
        n.timeUncertaintyS = b.timeUncertaintyS;
        n.lineUncertaintyKm = b.lineUncertaintyKm;
    }
    return UncertaintyText(n);
}

std::string SiteOffsetText(const TransitEvent& e)
{
    TransitStrip strip;
    strip.valid = std::isfinite(e.offsetKm) && std::isfinite(e.offsetAzimuthDeg);
    strip.offsetKm = e.offsetKm;
    strip.offsetAzimuth = orbit::DegreesToRadians(e.offsetAzimuthDeg);
    return SiteOffsetText(strip);
}

namespace {

std::string Joined(const std::string& a, const std::string& b)
{
    return a.empty() ? b : b.empty() ? a : a + " " + b;
}

} // namespace

std::string ChaserText(const TransitEvent& e)
{
    return Joined(SiteOffsetText(e), UncertaintyText(e.chaser));
}

std::string ChaserText(const NearbyCrossing& e)
{
    const std::string where =
        std::isfinite(e.bearingDeg)
            ? DirectionDistanceText(orbit::DegreesToRadians(e.bearingDeg), e.groundDistanceKm)
            : std::string();
    return Joined(where, UncertaintyText(e.chaser));
}

std::string PassDirectionText(const PassEvent& e)
{
    if (!std::isfinite(e.riseAzimuthDeg) || !std::isfinite(e.setAzimuthDeg)) return "";
    return PassDirectionText(orbit::DegreesToRadians(e.riseAzimuthDeg),
                             orbit::DegreesToRadians(e.setAzimuthDeg));
}

} // namespace predict
