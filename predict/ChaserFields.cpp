/*
 * Adds the chaser's numbers to the events of lists that are already searched, and words those
 * numbers for the lists. For transits and crossings, AddChaserNumbers asks ChaserNumbersAt for the
 * strip and the age bounds, keeps only their reduced form, ChaserBounds, and adds the site offset
 * or the bearing. For passes it adds the station's azimuth at each instant and the time bound at
 * the peak. The text functions later rebuild ChaserNumbers or TransitStrip from these stored
 * fields so the shared wording code can be used. An unknown number is kUnknown, and a text built
 * on it comes out empty.
 */
#include "predict/ChaserFields.h"

#include "orbit/Angles.h"
#include "predict/TransitStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace predict {

namespace {

// The age is always copied. The width is copied only for a valid strip, and the time and line
// bounds only when the model gave an rms; otherwise those fields keep their defaults.
ChaserBounds BoundsOf(const ChaserNumbers& n)
{
    ChaserBounds b;
    b.ageDays = n.ageDays;
    if (!n.strip.valid) return b;
    b.widthKm = n.strip.WidthKm();
    if (n.rms) {
        b.timeUncertaintyS = n.timeUncertaintyS;
        b.lineUncertaintyKm = n.lineUncertaintyKm;
    }
    return b;
}

// An unset instant, or a propagation that throws, gives kUnknown instead of failing the whole
// list.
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

// The site point is built once. The strip is taken about each transit's middle, and the offset
// fields are filled only when that strip is valid.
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

// Each crossing is judged at its own ground point at the site's height, not at the site. The
// bearing runs from the site to that point and is always filled.
void AddChaserNumbers(const SearchContext& c, NearbyList& list)
{
    for (NearbyCrossing& e : list) {
        const orbit::GeodeticPoint point(e.latitudeDeg, e.longitudeDeg, c.site.altitudeKm, true);
        e.chaser = BoundsOf(ChaserNumbersAt(c.sgp4, e.body, point, e.time, c.targetSize));
        e.bearingDeg = orbit::RadiansToDegrees(
            BearingRad(c.site.longitudeDeg, c.site.latitudeDeg, e.longitudeDeg, e.latitudeDeg));
    }
}

// Only a set peak gets an age and a time bound. A peak 1.5 days after the epoch gives 129600 s /
// 86400 = 1.5 days; a peak before the epoch gives a negative age.
void AddChaserNumbers(const SearchContext& c, PassList& list)
{
    for (PassEvent& e : list) {
        e.riseAzimuthDeg = AzimuthDeg(c, e.rise);
        e.culminationAzimuthDeg = AzimuthDeg(c, e.culmination);
        e.setAzimuthDeg = AzimuthDeg(c, e.set);
        e.visibleStartAzimuthDeg = AzimuthDeg(c, e.visibleStart);
        e.visibleEndAzimuthDeg = AzimuthDeg(c, e.visibleEnd);
        if (IsSet(e.peak)) {
            e.ageDays = (e.peak - c.sgp4.Elements().epoch).TotalSeconds() / 86400.0;
            e.timeUncertaintyS = AgeTimeUncertaintyS(e.ageDays, StationSpeedKmPerS(c.sgp4, e.peak));
        }
    }
}

void AddChaserNumbers(const SearchContext& c, EventLists& lists)
{
    AddChaserNumbers(c, lists.passes);
    AddChaserNumbers(c, lists.transits);
    AddChaserNumbers(c, lists.nearby);
}

// Each decimal divides the unit by ten, with at most six decimals; zero or negative decimals leave
// a whole second. Adding half a unit before the integer division rounds to the nearest unit.
orbit::DateTime Rounded(const orbit::DateTime& utc, int decimals)
{
    int64_t unit = orbit::TicksPerSecond;
    for (int i = 0; i < std::min(decimals, 6); ++i) unit /= 10;
    const int64_t t = utc.Ticks();
    return orbit::DateTime((t + unit / 2) / unit * unit);
}

std::string ClockText(const orbit::DateTime& utc, const orbit::Zone& zone, int decimals)
{
    if (!IsSet(utc)) return "";
    // Rounding comes before the zone conversion and the split into fields, so a carry reaches the
    // seconds and minutes.
    const orbit::DateTime local = zone.ToLocal(Rounded(utc, decimals));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", local.Hour(), local.Minute(), local.Second());
    std::string text = buf;
    if (decimals > 0) {
        std::string fraction = std::to_string(local.Microsecond() + orbit::TicksPerSecond);
        text += "." + fraction.substr(1, size_t(std::min(decimals, 6)));
    }
    return text;
}

int WholeDegrees(double radians)
{
    return int(std::lround(orbit::RadiansToDegrees(radians)));
}

// No rms (past seven days, or a NaN age) gives kUnknown, and so does a speed that is zero,
// negative or NaN; the negated test catches NaN.
double AgeTimeUncertaintyS(double ageDays, double speedKmPerS)
{
    const auto rms = ElementErrorAt(ageDays);
    if (!rms || !(speedKmPerS > 0)) return kUnknown;
    return AlongTrackTimeUncertaintyS(*rms, speedKmPerS);
}

// The w of the velocity is read as its length.
double StationSpeedKmPerS(orbit::SGP4& sgp4, const orbit::DateTime& utc)
{
    try {
        return sgp4.FindPosition(utc).velocity.w;
    } catch (const std::exception&) {
        return kUnknown;
    }
}

// A NaN age is neither finite nor past the model, so it gives false; an age of 8 days gives true
// and 3 days gives false.
bool BeyondModel(double ageDays)
{
    return std::isfinite(ageDays) && !ElementErrorAt(ageDays);
}

bool Expired(double ageDays)
{
    // The age is taken as a magnitude, so a set used long before its epoch counts as expired too.
    return std::fabs(ageDays) > kExpiredAgeDays;
}

std::string AgeSentence(double ageDays, double speedKmPerS)
{
    const double s = AgeTimeUncertaintyS(ageDays, speedKmPerS);
    // With no bound, either past the model or with an unknown speed, the sentence falls back to
    // TooOldText.
    if (!std::isfinite(s)) return TooOldText(ageDays);
    return "轨道参数已" + AgeDaysText(ageDays) + ",时刻误差约±" + AmountText(s) + "秒";
}

std::string AgeToolTip(double speedKmPerS)
{
    auto at = [speedKmPerS](double days) {
        return "±" + AmountText(AgeTimeUncertaintyS(days, speedKmPerS)) + "秒";
    };
    return "轨道参数越旧,预报越不准:过境和凌日时刻的误差(约95%)一天后约" + at(1) + ",三天后约" +
           at(3) + ",一周后约" + at(kElementAgeLimitDays) + ";超过" +
           LimitText(kElementAgeLimitDays) + "天误差很大,超过" + LimitText(kExpiredAgeDays) +
           "天已过期。超过3天显示为红色,请点手动刷新或导入新的轨道参数。";
}

std::string ExpiredStatusText(double ageDays)
{
    return TooOldText(ageDays) + ",列表仅供参考:请点手动刷新或导入新的轨道参数后重新查询";
}

std::string UncertaintyText(const ChaserBounds& b)
{
    // ChaserNumbers is rebuilt from the stored bounds. An empty rms only marks the bounds as
    // present, because the time and line numbers are already computed.
    ChaserNumbers n;
    n.ageDays = b.ageDays;
    n.strip.valid = std::isfinite(b.widthKm);
    n.strip.halfWidthKm = 0.5 * b.widthKm;
    if (std::isfinite(b.timeUncertaintyS) && std::isfinite(b.lineUncertaintyKm)) {
        n.rms = PositionErrorRms{};
        n.timeUncertaintyS = b.timeUncertaintyS;
        n.lineUncertaintyKm = b.lineUncertaintyKm;
    }
    return UncertaintyText(n);
}

std::string SitePrecisionText(const ChaserBounds& b)
{
    if (!std::isfinite(b.widthKm)) return "";
    // A fifth of the half-width is a tenth of the width. A 7.2 km strip gives 0.72 km; a 4 km
    // strip gives 0.4 km, which is under one kilometre and so is shown rounded to 10 m as 400米.
    const double km = kSitePrecisionOfHalfWidth * 0.5 * b.widthKm;
    const std::string amount = km < 1.0
                                   ? std::to_string(std::lround(km * 1000.0 / 10.0) * 10) + "米"
                                   : AmountText(km) + "公里";
    return "位置需要精确到" + amount + "(带宽" + AmountText(b.widthKm) + "公里)";
}

std::string SiteOffsetText(const TransitEvent& e)
{
    TransitStrip strip;
    // The strip counts as valid only when both the distance and the azimuth are known. The stored
    // degrees go back to radians for the strip's text code.
    strip.valid = std::isfinite(e.offsetKm) && std::isfinite(e.offsetAzimuthDeg);
    strip.offsetKm = e.offsetKm;
    strip.offsetAzimuth = orbit::DegreesToRadians(e.offsetAzimuthDeg);
    return SiteOffsetText(strip);
}

namespace {

std::string Joined(const std::string& a, const std::string& b)
{
    // A space is put in only when both parts are non-empty.
    return a.empty() ? b : b.empty() ? a : a + " " + b;
}

} // namespace

std::string ChaserText(const TransitEvent& e)
{
    return Joined(SiteOffsetText(e), UncertaintyText(e.chaser));
}

std::string ChaserText(const NearbyCrossing& e)
{
    // An unknown bearing drops the direction and distance part, leaving the bounds alone.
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

std::string PassAgeText(const PassEvent& e)
{
    if (!std::isfinite(e.ageDays)) return "";
    // A known age with no bound is worded as too old.
    if (!std::isfinite(e.timeUncertaintyS)) return TooOldText(e.ageDays);
    return "时刻误差约±" + AmountText(e.timeUncertaintyS) + "秒";
}

std::string ChaserText(const PassEvent& e)
{
    return Joined(PassDirectionText(e), PassAgeText(e));
}

} // namespace predict
