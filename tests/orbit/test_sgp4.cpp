// Model branches, the resonance integrator's restart, failures and decay.
#include "orbit/SGP4.h"
#include "orbit/Tle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using orbit::DecayedException;
using orbit::SatelliteException;
using orbit::SGP4;
using orbit::Tle;

// The station's set, also used by the observer tests.
const std::string kCssLine1 =
    "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
const std::string kCssLine2 =
    "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
// A near-geosynchronous set (about 1.0027 rev/day) and a highly eccentric twelve-hour set (e =
// 0.6877); both take the deep-space branch.
const std::string kGeoLine1 =
    "1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190";
const std::string kGeoLine2 =
    "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891";
const std::string kMolniyaLine1 =
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
const std::string kMolniyaLine2 =
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";

// The station's set with eccentricity 0.001 and the given mean motion (rev/day).
Tle CssWithMeanMotion(double revsPerDay, const char* eccentricity = "0010000")
{
    // "%11.8f" fills the 11-character mean-motion field at offset 52, e.g. " 6.40381062";
    // eccentricity occupies 7 digits at offset 26 with an implied leading decimal point, so
    // "0010000" means 0.001.
    char field[16];
    std::snprintf(field, sizeof field, "%11.8f", revsPerDay);
    std::string line2 = kCssLine2;
    line2.replace(52, 11, field);
    line2.replace(26, 7, eccentricity);
    return Tle("CMS", kCssLine1, line2);
}

// Returns the SatelliteException message, or an empty string when construction succeeds.
std::string ConstructionError(const std::string& line2)
{
    try {
        SGP4 sgp4(Tle("CMS", kCssLine1, line2));
    } catch (const SatelliteException& e) {
        return e.what();
    }
    return "";
}

TEST(Sgp4Branches, PeriodSelectsDeepSpace)
{
    // The period comes from the recovered mean motion rather than 1440/n, which would give about
    // 224.87 minutes here.
    SGP4 near(CssWithMeanMotion(6.40381062));
    EXPECT_NEAR(near.Elements().period, 224.9, 1e-5);
    EXPECT_FALSE(near.UseDeepSpace());

    SGP4 justBelow(CssWithMeanMotion(6.40096391));
    EXPECT_LT(justBelow.Elements().period, 225.0);
    EXPECT_FALSE(justBelow.UseDeepSpace());

    // A change of 1e-8 rev/day crosses the 225-minute boundary, which counts as deep space.
    SGP4 deep(CssWithMeanMotion(6.40096390));
    EXPECT_GE(deep.Elements().period, 225.0);
    EXPECT_TRUE(deep.UseDeepSpace());
    EXPECT_FALSE(deep.UseSimpleModel());
}

TEST(Sgp4Branches, PerigeeSelectsSimpleModelAndAtmosphere)
{
    // Perigees around 220 km switch the simple model; s* stays at 78 km above a 156 km perigee,
    // follows perigee minus 78 below it, and is held at 20 under 98 km.
    struct {
        double revsPerDay, perigeeKm;
        bool simple;
        double sKm;
    } cases[] = {
        {16.17878369, 221.0, false, 78.0},
        {16.18614652, 219.0, true, 78.0},
        {16.44362736, 150.0, true, 72.0}, // s* = perigee - 78
        {16.67312461, 90.0, true, 20.0},  // below 98 km s* is held at 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perigeeKm);
        SGP4 sgp4(CssWithMeanMotion(c.revsPerDay));
        // The mean motions were chosen to put the perigee within a metre of the target.
        EXPECT_NEAR(sgp4.Elements().perigee, c.perigeeKm, 1e-3);
        EXPECT_FALSE(sgp4.UseDeepSpace());
        EXPECT_EQ(sgp4.UseSimpleModel(), c.simple);
        EXPECT_NEAR(sgp4.AtmosphereParameterKm(), c.sKm, 1e-3);
        // Each branch must still propagate ten minutes without dropping below the earth's radius.
        const auto state = sgp4.FindPosition(10.0);
        EXPECT_GT(state.position.w, 6378.135);
    }
}

TEST(Sgp4Branches, ConstructionChecks)
{
    std::string line2 = kCssLine2;
    // An eccentricity of 0.9995 is refused, as are inclinations outside [0°, 180°].
    EXPECT_EQ(ConstructionError(line2.replace(26, 7, "9995000")), "Eccentricity out of range");
    line2 = kCssLine2;
    EXPECT_EQ(ConstructionError(line2.replace(8, 8, "180.0001")), "Inclination out of range");
    line2 = kCssLine2;
    EXPECT_EQ(ConstructionError(line2.replace(8, 8, "-00.0001")), "Inclination out of range");
    // Not in the model's list: a mean motion of zero has no orbit at all.
    line2 = kCssLine2;
    EXPECT_EQ(ConstructionError(line2.replace(52, 11, " 0.00000000")), "Mean motion out of range");
    // The limits themselves are accepted.
    line2 = kCssLine2;
    // Both ends of the allowed ranges, 180° and e = 0, build without error.
    EXPECT_EQ(ConstructionError(line2.replace(8, 8, "180.0000")), "");
    line2 = kCssLine2;
    EXPECT_EQ(ConstructionError(line2.replace(26, 7, "0000000")), "");
}

TEST(Sgp4Branches, EquatorialRetrogradeOrbitStaysFinite)
{
    // cos i = -1: the long-period term's divisor (1 + cos i) is held off zero.
    std::string line2 = kCssLine2;
    SGP4 sgp4(Tle("CMS", kCssLine1, line2.replace(8, 8, "180.0000")));
    const auto state = sgp4.FindPosition(100.0);
    EXPECT_TRUE(std::isfinite(state.position.w));
    // An equatorial orbit keeps z within a kilometre of zero.
    EXPECT_NEAR(state.position.z, 0.0, 1.0);
}

// Exact equality, because a restarted integrator must follow the same arithmetic and reproduce the
// same bits.
void ExpectSameState(const orbit::InertialState& a, const orbit::InertialState& b)
{
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.position.z, b.position.z);
    EXPECT_EQ(a.velocity.x, b.velocity.x);
}

TEST(Sgp4Resonance, IntegratorRestartsBehindTheEpoch)
{
    for (const auto& lines :
         {std::make_pair(kGeoLine1, kGeoLine2), std::make_pair(kMolniyaLine1, kMolniyaLine2)}) {
        SCOPED_TRACE(lines.first.substr(2, 5));
        SGP4 sgp4(Tle("", lines.first, lines.second));
        ASSERT_TRUE(sgp4.UseDeepSpace());
        // Ten days in minutes.
        const double tenDays = 14400.0;
        const auto first = sgp4.FindPosition(tenDays);
        const auto before = sgp4.FindPosition(-1440.0);
        const auto again = sgp4.FindPosition(tenDays);
        ExpectSameState(first, again);
        // The integrator reached +10 days stepping forward, so a nearer time restarts it
        // and a farther one continues; both give the state of a fresh propagator.
        SGP4 fresh(Tle("", lines.first, lines.second));
        ExpectSameState(fresh.FindPosition(-1440.0), before);
        const auto nearer = sgp4.FindPosition(5000.0);
        SGP4 fresh2(Tle("", lines.first, lines.second));
        ExpectSameState(fresh2.FindPosition(5000.0), nearer);
        // Under a step from the epoch there is no stepping at all.
        const auto small = sgp4.FindPosition(-700.0);
        SGP4 fresh3(Tle("", lines.first, lines.second));
        ExpectSameState(fresh3.FindPosition(-700.0), small);
    }
}

TEST(Sgp4Failures, StationDecays)
{
    SGP4 sgp4(Tle("CMS", kCssLine1, kCssLine2));
    // The station never reaches this time; the model drives the radius under the earth first.
    const double minutes = 1.7e6; // about three years past the set's useful life
    try {
        sgp4.FindPosition(minutes);
        FAIL() << "expected the decay";
    } catch (const DecayedException& e) {
        EXPECT_STREQ(e.what(), "Satellite decayed");
        // The exception carries the requested instant and the state at which the decay was
        // detected.
        EXPECT_EQ(e.Time(), sgp4.Elements().epoch.AddMinutes(minutes));
        EXPECT_LT(e.Position().w, 6378.135);
        EXPECT_GT(e.Velocity().w, 0.0);
        EXPECT_DOUBLE_EQ(e.Position().w, std::sqrt(e.Position().x * e.Position().x +
                                                   e.Position().y * e.Position().y +
                                                   e.Position().z * e.Position().z));
    }
    // A failed query leaves the propagator usable.
    const auto state = sgp4.FindPosition(0.0);
    EXPECT_NEAR(state.position.w, 6378.135 + 400.0, 30.0);
}

TEST(Sgp4Failures, TimeOutsideTheCalendar)
{
    SGP4 sgp4(Tle("", kGeoLine1, kGeoLine2));
    // NaN, the infinities, 1e13 minutes and -1.1e9 minutes (about 2,090 years back) all fall
    // outside the calendar the instant type accepts.
    for (double minutes : {double(NAN), double(INFINITY), -double(INFINITY), 1e13, -1.1e9}) {
        SCOPED_TRACE(minutes);
        EXPECT_THROW(sgp4.FindPosition(minutes), SatelliteException);
    }
}

TEST(Sgp4, PositionAtInstantMatchesMinutes)
{
    SGP4 sgp4(Tle("CMS", kCssLine1, kCssLine2));
    const auto epoch = sgp4.Elements().epoch;
    // 90 seconds is 1.5 minutes, so the instant overload and the minutes overload must agree
    // exactly.
    const auto atTime = sgp4.FindPosition(epoch.AddSeconds(90.0));
    const auto atMinutes = sgp4.FindPosition(1.5);
    ExpectSameState(atTime, atMinutes);
    EXPECT_EQ(atTime.time, epoch.AddSeconds(90.0));
}

} // namespace
