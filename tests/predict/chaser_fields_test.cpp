/*
 * Checks that the chaser fields which AddChaserNumbers writes into transit, nearby-crossing and
 * pass lists equal the same numbers recomputed directly at each event's instant, and that each
 * list's text is built from those pieces. The first two tests load the xining_line reference site,
 * search kSearchDays from its start, and then recompute every event; the crossing test must see
 * crossings both inside and past the element age limit. The last two tests feed hand-set values to
 * the text formatters, covering uncertainty and offset texts, clock rounding, whole degrees and
 * amounts.
 */
#include "Reference.h"

#include "orbit/Zone.h"
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/TransitSearch.h"
#include "predict/TransitStrip.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace predict;

namespace {

// The lists keep degrees while the geometry functions return radians, so every angle comparison
// multiplies the list's value by this.
constexpr double kDeg = M_PI / 180.0;

} // namespace

// The fields the lists show are the strip's and the bounds' numbers for each event: at the
// site for a transit, at the crossing point for a crossing near it.
TEST(ChaserFields, TransitsAndCrossingsCarryTheStripAndTheBounds)
{
    const auto site = reference::Load("xining_line");
    reference::Station station(site);
    const SearchContext c = station.Context();
    // Transits are recomputed at the site itself, at the site's own height.
    const orbit::GeodeticPoint home(site.latDeg, site.lonDeg, site.heightKm, true);

    TransitList transits = TransitSearch(c, TransitBody::Sun, site.startUtc, kSearchDays);
    ASSERT_FALSE(transits.empty());
    AddChaserNumbers(c, transits);
    for (const TransitEvent& e : transits) {
        const ChaserNumbers n =
            ChaserNumbersAt(c.sgp4, TransitBody::Sun, home, e.middle, c.targetSize);
        // Every transit in this window lies within the age limit, so each must have a valid strip
        // and an error model.
        ASSERT_TRUE(n.strip.valid && n.rms);
        EXPECT_DOUBLE_EQ(e.chaser.widthKm, n.strip.WidthKm());
        EXPECT_DOUBLE_EQ(e.chaser.timeUncertaintyS, n.timeUncertaintyS);
        EXPECT_DOUBLE_EQ(e.chaser.lineUncertaintyKm, n.lineUncertaintyKm);
        EXPECT_DOUBLE_EQ(e.offsetKm, n.strip.offsetKm);
        // The offset azimuth is compared in radians with a small tolerance because the list's
        // degree value went through a conversion.
        EXPECT_NEAR(e.offsetAzimuthDeg * kDeg, n.strip.offsetAzimuth, 1e-12);
        // A transit's text is the site offset, one space, and then the uncertainty text.
        EXPECT_EQ(ChaserText(e), SiteOffsetText(n.strip) + " " + UncertaintyText(n));
    }

    // The crossings of the ten days run past a week of the set's age (the Xining crossing of
    // 26 September is eight days after the epoch): there only the width is given.
    CentreLine line;
    NoProgress progress;
    // NearbyTransits fills line as it traces; the progress object does not report anything.
    NearbyList nearby =
        NearbyTransits(c, TransitBody::Sun, site.startUtc, kSearchDays, kNearbyRadiusKm, line,
                       progress);
    AddChaserNumbers(c, nearby);
    const orbit::DateTime epoch = c.sgp4.Elements().epoch;
    bool old = false, young = false;
    for (const NearbyCrossing& e : nearby) {
        SCOPED_TRACE(e.latitudeDeg);
        // The strip of a crossing is taken at the crossing point, at the site's height, not at the
        // site.
        const orbit::GeodeticPoint point(e.latitudeDeg, e.longitudeDeg, site.heightKm, true);
        const TransitStrip strip = StripAt(c.sgp4, TransitBody::Sun, point, e.time, c.targetSize);
        ASSERT_TRUE(strip.valid);
        EXPECT_DOUBLE_EQ(e.chaser.widthKm, strip.WidthKm());
        // A point on the centre line is on it.
        EXPECT_LT(strip.offsetKm, 0.5 * strip.WidthKm());
        EXPECT_NEAR(e.bearingDeg * kDeg,
                    BearingRad(site.lonDeg, site.latDeg, e.longitudeDeg, e.latitudeDeg), 1e-12);
        // Past the age limit both bounds are NaN and the text carries the large-error note; within
        // it both bounds are positive and the text starts with direction and distance.
        if ((e.time - epoch).TotalDays() > kElementAgeLimitDays) {
            old = true;
            EXPECT_TRUE(std::isnan(e.chaser.timeUncertaintyS));
            EXPECT_TRUE(std::isnan(e.chaser.lineUncertaintyKm));
            EXPECT_NE(ChaserText(e).find("误差很大"), std::string::npos) << ChaserText(e);
        } else {
            young = true;
            EXPECT_GT(e.chaser.timeUncertaintyS, 0.0);
            EXPECT_GT(e.chaser.lineUncertaintyKm, 0.0);
            // An rfind at position 0 that returns 0 is a prefix test.
            EXPECT_EQ(ChaserText(e).rfind(
                          DirectionDistanceText(e.bearingDeg * kDeg, e.groundDistanceKm) + " 时刻误差约±",
                          0),
                      0u)
                << ChaserText(e);
        }
    }
    // Both branches must occur, or half of the checks would never run.
    EXPECT_TRUE(old && young);
}

TEST(ChaserFields, PassesCarryTheAzimuthsOfTheirInstants)
{
    const auto site = reference::Load("xining_line");
    reference::Station station(site);
    const SearchContext c = station.Context();
    // With false the search returns every pass, not only the visible ones.
    PassList passes = PassSearch(c, site.startUtc, kSearchDays, false);
    ASSERT_FALSE(passes.empty());
    AddChaserNumbers(c, passes);
    bool visible = false, invisible = false;
    for (const PassEvent& e : passes) {
        EXPECT_NEAR(e.riseAzimuthDeg * kDeg, c.Look(e.rise).azimuth, 1e-12);
        EXPECT_NEAR(e.culminationAzimuthDeg * kDeg, c.Look(e.culmination).azimuth, 1e-12);
        EXPECT_NEAR(e.setAzimuthDeg * kDeg, c.Look(e.set).azimuth, 1e-12);
        EXPECT_EQ(PassDirectionText(e), PassDirectionText(c.Look(e.rise).azimuth,
                                                          c.Look(e.set).azimuth));
        // The same age treatment as a transit: the model's bound at the peak, none past it.
        const double age = (e.peak - c.sgp4.Elements().epoch).TotalDays();
        EXPECT_NEAR(e.ageDays, age, 1e-9);
        // ElementErrorAt gives no value past the age limit, so that branch expects NaN.
        const auto rms = ElementErrorAt(age);
        if (rms) {
            EXPECT_NEAR(e.timeUncertaintyS,
                        AlongTrackTimeUncertaintyS(*rms, c.sgp4.FindPosition(e.peak).velocity.w),
                        1e-9);
            EXPECT_EQ(ChaserText(e), PassDirectionText(e) + " 时刻误差约±" +
                                         AmountText(e.timeUncertaintyS) + "秒");
        } else {
            EXPECT_TRUE(std::isnan(e.timeUncertaintyS));
            EXPECT_NE(ChaserText(e).find("误差很大"), std::string::npos) << ChaserText(e);
        }
        // An unset visibleStart marks an invisible pass, and such a pass has NaN for both visible
        // azimuths.
        if (IsSet(e.visibleStart)) {
            visible = true;
            EXPECT_NEAR(e.visibleStartAzimuthDeg * kDeg, c.Look(e.visibleStart).azimuth, 1e-12);
            EXPECT_NEAR(e.visibleEndAzimuthDeg * kDeg, c.Look(e.visibleEnd).azimuth, 1e-12);
        } else {
            invisible = true;
            EXPECT_TRUE(std::isnan(e.visibleStartAzimuthDeg));
            EXPECT_TRUE(std::isnan(e.visibleEndAzimuthDeg));
        }
    }
    EXPECT_TRUE(visible && invisible);
    // A default pass has no instants and gives an empty direction text.
    EXPECT_EQ(PassDirectionText(PassEvent{}), "");
}

// The texts of the fields are those of the strip: rounded, and "误差很大" past a week.
TEST(ChaserFields, TextsOfTheFields)
{
    ChaserBounds b;
    // Default bounds give no text at all.
    EXPECT_EQ(UncertaintyText(b), "");
    b.widthKm = 8.098;
    // Width alone, with unknown age, gives the large-error note: 8.098 is shown as 8.1.
    EXPECT_EQ(UncertaintyText(b), "轨道参数超过7天,误差很大 带宽8.1公里"); // age unknown
    b.timeUncertaintyS = 0.949;
    b.lineUncertaintyKm = 0.36;
    // 0.949 rounds to 0.9 and 0.36 rounds to 0.4, with the width last.
    EXPECT_EQ(UncertaintyText(b), "时刻误差约±0.9秒 中心线误差约±0.4公里 带宽8.1公里");
    TransitEvent t;
    t.chaser = b;
    EXPECT_EQ(ChaserText(t), UncertaintyText(b)); // no offset: no site part
    t.offsetKm = 12.4;
    t.offsetAzimuthDeg = 45;
    // An offset of 12.4 km at 45 degrees is shown as northeast with whole kilometres, 12.
    EXPECT_EQ(ChaserText(t), "中心线在本地东北12公里 " + UncertaintyText(b));
}

// Clock readings are rounded to the shown decimals, carrying into the next second, minute
// and day; degrees are rounded to whole ones.
TEST(ChaserFields, ClockTextsAndDegreesAreRounded)
{
    const orbit::Zone beijing = orbit::Zone::Fixed(8 * 60);
    // Beijing is UTC+8. 30.545001 s rounds up to .55, and 30.544999 s rounds down to .54. 59.995 s
    // carries to 11:00:00.00. 15:59:59.6 UTC is 23:59:59.6 local, which rounds to 0:00:00 of the
    // next day. 30.499999 s with no decimals stays 30, and 0.07 s keeps its leading zero.
    const struct {
        orbit::DateTime utc;
        int decimals;
        const char* text;
    } cases[] = {
        {orbit::DateTime(2026, 9, 21, 2, 59, 30).AddMicroseconds(545001), 2, "10:59:30.55"},
        {orbit::DateTime(2026, 9, 21, 2, 59, 30).AddMicroseconds(544999), 2, "10:59:30.54"},
        {orbit::DateTime(2026, 9, 21, 2, 59, 59).AddMicroseconds(995000), 2, "11:00:00.00"},
        {orbit::DateTime(2026, 9, 21, 15, 59, 59).AddMicroseconds(600000), 0, "0:00:00"},
        {orbit::DateTime(2026, 9, 21, 2, 59, 30).AddMicroseconds(499999), 0, "10:59:30"},
        {orbit::DateTime(2026, 9, 21, 2, 59, 30).AddMicroseconds(70000), 2, "10:59:30.07"},
    };
    for (const auto& k : cases) EXPECT_EQ(ClockText(k.utc, beijing, k.decimals), k.text);
    // An unset time gives an empty clock text.
    EXPECT_EQ(ClockText(orbit::DateTime(), beijing, 2), "");
    // 16.98 degrees rounds to 17 and 16.49 degrees to 16.
    EXPECT_EQ(WholeDegrees(16.98 * kDeg), 17);
    EXPECT_EQ(WholeDegrees(16.49 * kDeg), 16);
    EXPECT_EQ(AmountText(7.759), "7.8");
    // 9.95 rounds to 10 and is shown with no decimal, while 7.759 shows one decimal, 7.8.
    EXPECT_EQ(AmountText(9.95), "10");
}
