/*
 * Propagates an element set with the SGP4 near-earth and SDP4 deep-space models, returning
 * position in km and velocity in km/s. MeanElements converts the element-set values and recovers
 * the Brouwer mean motion and semi-major axis. The constructor then runs Initialise, which picks
 * the deep-space, simple near-earth or full near-earth model and fills the shared, near-space and
 * deep-space constant sets. FindPosition checks the instant and dispatches to one path; each path
 * applies secular terms, then periodic ones, then CalculateFinalPositionVelocity. The resonance
 * integrator state persists between FindPosition calls, so a propagator object changes as it is
 * used.
 */
#include "orbit/SGP4.h"

#include "orbit/Angles.h"

#include <cmath>

namespace orbit {

namespace {

// WGS-72 earth and model constants, as the published verification output uses them.
constexpr double kMu = 398600.8; // km^3/s^2
// These are the WGS-72 zonal harmonics. kAe is the unit of distance in earth radii, and kQ0 and
// kS0 are heights in km that are converted to earth radii below.
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kAe = 1.0;
constexpr double kQ0 = 120.0;
constexpr double kS0 = 78.0;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kRotationPerMinute = 4.37526908801129966e-3; // rad/min, sidereal
constexpr double kMinutesPerDay = 1440.0;

// kXke is sqrt(mu) in earth radii^1.5 per minute, the factor 60 converting seconds to minutes.
// Mean motion in rad/min and semi-major axis in earth radii then satisfy a = (kXke/n)^(2/3).
const double kXke = 60.0 / std::sqrt(kEarthRadiusKm * kEarthRadiusKm * kEarthRadiusKm / kMu);
constexpr double kCk2 = 0.5 * kJ2 * kAe * kAe;
constexpr double kCk4 = -0.375 * kJ4 * kAe * kAe * kAe * kAe;
// kQoms2t is the 42 km gap between kQ0 and kS0, expressed in earth radii and raised to the fourth
// power. kS is 1 + 78/R, the default atmosphere parameter measured from the earth's centre.
const double kQoms2t = std::pow((kQ0 - kS0) * kAe / kEarthRadiusKm, 4.0);
constexpr double kS = kAe * (1.0 + kS0 / kEarthRadiusKm);
constexpr double kA3ovk2 = -kJ3 / kCk2 * kAe * kAe * kAe;

// Below this |1 + cos i| the long-period L term's divisor is held off zero.
constexpr double kCosIncLimit = 1.5e-12;

// Deep-space constants of the report.
constexpr double kZns = 1.19459e-5;
constexpr double kZes = 0.01675;
constexpr double kZnl = 1.5835218e-4;
constexpr double kZel = 0.05490;

// 10000-01-01 00:00:00, the end of the calendar.
constexpr double kMaxTicks = 3652059.0 * 86400000000.0;

// The resonance integrator advances in 720-minute steps, and kStep2 is half the square of the step
// for the second-order terms.
constexpr double kStep = 720.0;
constexpr double kStep2 = 259200.0; // kStep^2 / 2

double LongPeriodL(double sinio, double cosio)
{
    const double onePlus = 1.0 + cosio;
    const double factor = 0.125 * kA3ovk2 * sinio * (3.0 + 5.0 * cosio);
    // The coefficient divides by 1 + cos i, which vanishes at 180 degrees. When |1 + cos i| is
    // within the limit, the factor is multiplied by 1/1.5e-12 instead, and sin i in the factor is
    // then near 0.
    if (std::fabs(onePlus) > kCosIncLimit) return factor / onePlus;
    return factor * (1.0 / kCosIncLimit);
}

} // namespace

MeanElements::MeanElements(const Tle& tle)
    : meanAnomaly(tle.MeanAnomaly(false)), ascendingNode(tle.RightAscendingNode(false)),
      argumentPerigee(tle.ArgumentPerigee(false)), eccentricity(tle.Eccentricity()),
      inclination(tle.Inclination(false)), meanMotion(tle.MeanMotion() * kTwoPi / kMinutesPerDay),
      bstar(tle.BStar()), epoch(tle.Epoch())
{
    // Recover the Brouwer mean motion and semi-major axis from the Kozai mean motion.
    const double a1 = std::pow(kXke / meanMotion, kTwoThirds);
    const double cosio = std::cos(inclination);
    const double theta2 = cosio * cosio;
    const double x3thm1 = 3.0 * theta2 - 1.0;
    const double betao2 = 1.0 - eccentricity * eccentricity;
    const double betao = std::sqrt(betao2);
    const double temp = 1.5 * kCk2 * x3thm1 / (betao * betao2);
    const double del1 = temp / (a1 * a1);
    const double a0 = a1 * (1.0 - del1 * (1.0 / 3.0 + del1 * (1.0 + 134.0 / 81.0 * del1)));
    const double del0 = temp / (a0 * a0);
    recoveredMeanMotion = meanMotion / (1.0 + del0);
    recoveredSemiMajorAxis = a0 / (1.0 - del0);
    // Perigee height above the surface in km is (a(1 - e) - 1) earth radii times R. The period is
    // in minutes; for example, a recovered motion of 0.0654 rad/min gives about 96 minutes.
    perigee = (recoveredSemiMajorAxis * (1.0 - eccentricity) - kAe) * kEarthRadiusKm;
    period = kTwoPi / recoveredMeanMotion;
}

SGP4::SGP4(const Tle& tle) : elements_(tle)
{
    // Initialise reads elements_, which the member initialiser has already built.
    Initialise();
}

double SGP4::AtmosphereParameterKm() const
{
    // Converts the atmosphere parameter back to km above the surface; the default kS gives 78 km.
    return (common_.s4 - kAe) * kEarthRadiusKm;
}

void SGP4::Initialise()
{
    // Resetting every constant set means a repeated Initialise keeps nothing from an earlier
    // model, and the simple-model and near-circular paths rely on their untouched fields staying
    // zero.
    common_ = {};
    nearspace_ = {};
    deepspace_ = {};
    integrator_ = {};
    useSimpleModel_ = false;
    useDeepSpace_ = false;

    const MeanElements& el = elements_;
    // Elements outside these ranges throw SatelliteException before any constant is computed. The
    // negated mean-motion test also refuses NaN.
    if (el.eccentricity < 0.0 || el.eccentricity > 0.999)
        throw SatelliteException("Eccentricity out of range");
    if (el.inclination < 0.0 || el.inclination > kPi)
        throw SatelliteException("Inclination out of range");
    // A zero or negative mean motion has no orbit; the recovered values would be NaN.
    if (!(el.meanMotion > 0.0)) throw SatelliteException("Mean motion out of range");

    common_.cosio = std::cos(el.inclination);
    common_.sinio = std::sin(el.inclination);
    const double theta2 = common_.cosio * common_.cosio;
    common_.x3thm1 = 3.0 * theta2 - 1.0;
    common_.x1mth2 = 1.0 - theta2;
    common_.x7thm1 = 7.0 * theta2 - 1.0;
    common_.aycof = 0.25 * kA3ovk2 * common_.sinio;
    common_.xlcof = LongPeriodL(common_.sinio, common_.cosio);

    const double eosq = el.eccentricity * el.eccentricity;
    const double betao2 = 1.0 - eosq;
    const double betao = std::sqrt(betao2);

    // A period of 225 minutes or more (6.4 revolutions per day or fewer) selects deep space.
    // Otherwise a perigee under 220 km selects the simple drag model.
    if (el.period >= 225.0) {
        useDeepSpace_ = true;
    } else if (el.perigee < 220.0) {
        // Low perigee: the higher-order drag terms are cut.
        useSimpleModel_ = true;
    }

    // Atmosphere density parameter, lowered for perigees below 156 km.
    double s4 = kS;
    double qoms24 = kQoms2t;
    // For a perigee of 130 km, sKm is 52, so s4 = 1 + 52/R and qoms24 uses 120 - 52 = 68 km. Below
    // 98 km, sKm is fixed at 20.
    if (el.perigee < 156.0) {
        double sKm = el.perigee - 78.0;
        if (el.perigee < 98.0) sKm = 20.0;
        qoms24 = std::pow((120.0 - sKm) * kAe / kEarthRadiusKm, 4.0);
        s4 = sKm / kEarthRadiusKm + kAe;
    }
    common_.s4 = s4;

    const double aodp = el.recoveredSemiMajorAxis;
    const double xnodp = el.recoveredMeanMotion;
    const double pinvsq = 1.0 / (aodp * aodp * betao2 * betao2);
    // tsi is 1/(a - s4) in earth radii. The absolute value in psisq keeps the 3.5 power below
    // real.
    const double tsi = 1.0 / (aodp - s4);
    common_.eta = aodp * el.eccentricity * tsi;
    const double etasq = common_.eta * common_.eta;
    const double eeta = el.eccentricity * common_.eta;
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qoms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double c2 =
        coef1 * xnodp *
        (aodp * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
         0.75 * kCk2 * tsi / psisq * common_.x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    // c1 is the main drag coefficient, scaled by B*. t2cof (1.5 c1) and xnodcf give the
    // quadratic-in-time terms of the mean longitude and of the node.
    common_.c1 = el.bstar * c2;
    common_.c4 = 2.0 * xnodp * coef1 * aodp * betao2 *
                 (common_.eta * (2.0 + 0.5 * etasq) + el.eccentricity * (0.5 + 2.0 * etasq) -
                  2.0 * kCk2 * tsi / (aodp * psisq) *
                      (-3.0 * common_.x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                       0.75 * common_.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) *
                           std::cos(2.0 * el.argumentPerigee)));
    const double theta4 = theta2 * theta2;
    const double temp1 = 3.0 * kCk2 * pinvsq * xnodp;
    const double temp2 = temp1 * kCk2 * pinvsq;
    const double temp3 = 1.25 * kCk4 * pinvsq * pinvsq * xnodp;
    // These are the secular rates per minute of mean anomaly, perigee and node, built from the J2
    // and J4 terms.
    common_.xmdot = xnodp + 0.5 * temp1 * betao * common_.x3thm1 +
                    0.0625 * temp2 * betao * (13.0 - 78.0 * theta2 + 137.0 * theta4);
    const double x1m5th = 1.0 - 5.0 * theta2;
    common_.omgdot = -0.5 * temp1 * x1m5th +
                     0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4) +
                     temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
    const double xhdot1 = -temp1 * common_.cosio;
    common_.xnodot =
        xhdot1 +
        (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * common_.cosio;
    common_.xnodcf = 3.5 * betao2 * xhdot1 * common_.c1;
    common_.t2cof = 1.5 * common_.c1;

    if (useDeepSpace_) {
        // The deep-space path receives e², beta and the combined perigee-plus-node rate, and
        // returns before any near-earth constant is set, so those remain zero.
        DeepSpaceInitialise(eosq, betao, common_.omgdot + common_.xnodot);
        return;
    }

    double c3 = 0.0;
    // At e ≤ 1e-4, c3 and xmcof stay zero; xmcof divides by e·eta, which is zero for a circular
    // orbit.
    if (el.eccentricity > 1.0e-4) {
        c3 = coef * tsi * kA3ovk2 * xnodp * kAe * common_.sinio / el.eccentricity;
        nearspace_.xmcof = -kTwoThirds * coef * el.bstar * kAe / eeta;
    }
    nearspace_.c5 = 2.0 * coef1 * aodp * betao2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    nearspace_.omgcof = el.bstar * c3 * std::cos(el.argumentPerigee);
    // delmo and sinmao are epoch values that FindPositionSgp4 subtracts, so the drag corrections
    // to anomaly and eccentricity are zero at epoch.
    const double delmoBase = 1.0 + common_.eta * std::cos(el.meanAnomaly);
    nearspace_.delmo = delmoBase * delmoBase * delmoBase;
    nearspace_.sinmao = std::sin(el.meanAnomaly);

    // The simple model leaves d2 through t5cof at zero, and FindPositionSgp4 skips the block that
    // uses them.
    if (!useSimpleModel_) {
        const double c1sq = common_.c1 * common_.c1;
        nearspace_.d2 = 4.0 * aodp * tsi * c1sq;
        const double temp = nearspace_.d2 * tsi * common_.c1 / 3.0;
        nearspace_.d3 = (17.0 * aodp + s4) * temp;
        nearspace_.d4 = 0.5 * temp * aodp * tsi * (221.0 * aodp + 31.0 * s4) * common_.c1;
        nearspace_.t3cof = nearspace_.d2 + 2.0 * c1sq;
        nearspace_.t4cof =
            0.25 * (3.0 * nearspace_.d3 + common_.c1 * (12.0 * nearspace_.d2 + 10.0 * c1sq));
        nearspace_.t5cof = 0.2 * (3.0 * nearspace_.d4 + 12.0 * common_.c1 * nearspace_.d3 +
                                  6.0 * nearspace_.d2 * nearspace_.d2 +
                                  15.0 * c1sq * (2.0 * nearspace_.d2 + c1sq));
    }
}

void SGP4::DeepSpaceInitialise(double eosq, double betao, double xpidot)
{
    const MeanElements& el = elements_;
    DeepSpaceConstants& ds = deepspace_;
    const double sinim = common_.sinio;
    const double cosim = common_.cosio;
    const double snodm = std::sin(el.ascendingNode);
    const double cnodm = std::cos(el.ascendingNode);
    const double sinomm = std::sin(el.argumentPerigee);
    const double cosomm = std::cos(el.argumentPerigee);
    const double em = el.eccentricity;
    const double emsq = eosq;
    const double betasq = 1.0 - emsq;
    const double rtemsq = betao;
    const double xnodp = el.recoveredMeanMotion;

    // gsto, the sidereal angle at epoch, is the base from which the resonance angle and its later
    // rotation are measured.
    ds.gsto = el.epoch.GreenwichSiderealTime();

    // Sun and moon positions at epoch; day counts from 1900 January 0.5.
    const double day = el.epoch.JulianDate() - 2415020.0;
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
    const double stem = std::sin(xnodce);
    const double ctem = std::cos(xnodce);
    // The values suffixed l describe the moon's orbit orientation at epoch, derived from the day
    // count. Pass 2 of the loop below uses them.
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    const double gam = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    zx = std::atan2(zx, zy);
    zx = gam + zx - xnodce;
    const double zcosgl = std::cos(zx);
    const double zsingl = std::sin(zx);

    // Pass 1 the sun, pass 2 the moon.
    double zcosg = 0.1945905, zsing = -0.98088458;
    double zcosi = 0.91744867, zsini = 0.39785416;
    double zcosh = cnodm, zsinh = snodm;
    double cc = 2.9864797e-6;
    const double xnoi = 1.0 / xnodp;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    double z1 = 0, z2 = 0, z3 = 0, z11 = 0, z12 = 0, z13 = 0, z21 = 0, z22 = 0, z23 = 0, z31 = 0,
           z32 = 0, z33 = 0;
    double ss1 = 0, ss2 = 0, ss3 = 0, ss4 = 0, ss5 = 0, ss6 = 0, ss7 = 0;
    double sz1 = 0, sz2 = 0, sz3 = 0, sz11 = 0, sz12 = 0, sz13 = 0, sz21 = 0, sz22 = 0, sz23 = 0,
           sz31 = 0, sz32 = 0, sz33 = 0;
    // Both passes build the same direction cosines and z and s coefficients for one body. Pass 1
    // saves its results in the ss and sz variables and loads the moon's angles and cc, so after
    // the loop the unprefixed s and z variables hold the moon's values.
    for (int pass = 1; pass <= 2; ++pass) {
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        const double a2 = cosim * a7 + sinim * a8;
        const double a4 = cosim * a9 + sinim * a10;
        const double a5 = -sinim * a7 + cosim * a8;
        const double a6 = -sinim * a9 + cosim * a10;

        const double x1 = a1 * cosomm + a2 * sinomm;
        const double x2 = a3 * cosomm + a4 * sinomm;
        const double x3 = -a1 * sinomm + a2 * cosomm;
        const double x4 = -a3 * sinomm + a4 * cosomm;
        const double x5 = a5 * sinomm;
        const double x6 = a6 * sinomm;
        const double x7 = a5 * cosomm;
        const double x8 = a6 * cosomm;

        z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * emsq;
        z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * emsq;
        z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * emsq;
        z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        z12 = -6.0 * (a1 * a6 + a3 * a5) +
              emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        z22 = 6.0 * (a4 * a5 + a2 * a6) +
              emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        z1 = z1 + z1 + betasq * z31;
        z2 = z2 + z2 + betasq * z32;
        z3 = z3 + z3 + betasq * z33;
        // Each body's terms scale with its cc divided by the mean motion. s1 carries the
        // eccentricity and s2 the inverse of beta.
        s3 = cc * xnoi;
        s2 = -0.5 * s3 / rtemsq;
        s4 = s3 * rtemsq;
        s1 = -15.0 * em * s4;
        s5 = x1 * x3 + x2 * x4;
        s6 = x2 * x3 + x1 * x4;
        s7 = x2 * x4 - x1 * x3;

        if (pass == 1) {
            ss1 = s1;
            ss2 = s2;
            ss3 = s3;
            ss4 = s4;
            ss5 = s5;
            ss6 = s6;
            ss7 = s7;
            sz1 = z1;
            sz2 = z2;
            sz3 = z3;
            sz11 = z11;
            sz12 = z12;
            sz13 = z13;
            sz21 = z21;
            sz22 = z22;
            sz23 = z23;
            sz31 = z31;
            sz32 = z32;
            sz33 = z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            zcosh = zcoshl * cnodm + zsinhl * snodm;
            zsinh = snodm * zcoshl - cnodm * zsinhl;
            cc = 4.7968065e-7;
        }
    }

    // These are the starting angles of the lunar (zmol) and solar (zmos) periodic terms, which
    // DeepSpacePeriodics advances at kZnl and kZns per minute.
    ds.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
    ds.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);

    // The solar periodic amplitudes come from the saved pass-1 values, and the ones that follow,
    // with lunar constants, come from pass 2.
    ds.se2 = 2.0 * ss1 * ss6;
    ds.se3 = 2.0 * ss1 * ss7;
    ds.si2 = 2.0 * ss2 * sz12;
    ds.si3 = 2.0 * ss2 * (sz13 - sz11);
    ds.sl2 = -2.0 * ss3 * sz2;
    ds.sl3 = -2.0 * ss3 * (sz3 - sz1);
    ds.sl4 = -2.0 * ss3 * (-21.0 - 9.0 * emsq) * kZes;
    ds.sgh2 = 2.0 * ss4 * sz32;
    ds.sgh3 = 2.0 * ss4 * (sz33 - sz31);
    ds.sgh4 = -18.0 * ss4 * kZes;
    ds.sh2 = -2.0 * ss2 * sz22;
    ds.sh3 = -2.0 * ss2 * (sz23 - sz21);

    ds.ee2 = 2.0 * s1 * s6;
    ds.e3 = 2.0 * s1 * s7;
    ds.xi2 = 2.0 * s2 * z12;
    ds.xi3 = 2.0 * s2 * (z13 - z11);
    ds.xl2 = -2.0 * s3 * z2;
    ds.xl3 = -2.0 * s3 * (z3 - z1);
    ds.xl4 = -2.0 * s3 * (-21.0 - 9.0 * emsq) * kZel;
    ds.xgh2 = 2.0 * s4 * z32;
    ds.xgh3 = 2.0 * s4 * (z33 - z31);
    ds.xgh4 = -18.0 * s4 * kZel;
    ds.xh2 = -2.0 * s2 * z22;
    ds.xh3 = -2.0 * s2 * (z23 - z21);

    // Secular rates from the sun and moon. The node terms divide by sin i, so they are
    // dropped within 3 degrees of an equatorial orbit.
    const bool nodeTermsUsable =
        el.inclination >= 5.2359877e-2 && el.inclination <= kPi - 5.2359877e-2;
    // These are the solar secular rates. The lines from dedt onward add the lunar ones to give the
    // totals applied in DeepSpaceSecular.
    const double ses = ss1 * kZns * ss5;
    const double sis = ss2 * kZns * (sz11 + sz13);
    const double sls = -kZns * ss3 * (sz1 + sz3 - 14.0 - 6.0 * emsq);
    const double sghs = ss4 * kZns * (sz31 + sz33 - 6.0);
    double shs = -kZns * ss2 * (sz21 + sz23);
    if (!nodeTermsUsable) shs = 0.0;
    // sin i is exactly zero only at inclination 0 or pi, where shs has already been zeroed, so
    // skipping the division loses nothing.
    if (sinim != 0.0) shs /= sinim;
    const double sgs = sghs - cosim * shs;

    ds.dedt = ses + s1 * kZnl * s5;
    ds.didt = sis + s2 * kZnl * (z11 + z13);
    ds.dmdt = sls - kZnl * s3 * (z1 + z3 - 14.0 - 6.0 * emsq);
    const double sghl = s4 * kZnl * (z31 + z33 - 6.0);
    double shll = -kZnl * s2 * (z21 + z23);
    if (!nodeTermsUsable) shll = 0.0;
    ds.domdt = sgs + sghl;
    ds.dnodt = shs;
    if (sinim != 0.0) {
        ds.domdt -= cosim / sinim * shll;
        ds.dnodt += shll / sinim;
    }

    // Geopotential resonance.
    ds.resonance = 0;
    // In revolutions per day, type 1 covers motions between 0.8 and 1.2, and type 2 covers about
    // 1.89 to 2.12 with e ≥ 0.5. The ranges do not overlap.
    if (xnodp < 0.0052359877 && xnodp > 0.0034906585) ds.resonance = 1;
    if (xnodp >= 8.26e-3 && xnodp <= 9.24e-3 && em >= 0.5) ds.resonance = 2;
    if (ds.resonance == 0) return;

    const double theta = std::fmod(ds.gsto, kTwoPi);
    // aonv is 1/a in earth radii, since a = (kXke/n)^(2/3).
    const double aonv = std::pow(xnodp / kXke, kTwoThirds);

    if (ds.resonance == 2) {
        // Half-day orbits: polynomial fits in the eccentricity.
        const double cosisq = cosim * cosim;
        const double eoc = em * emsq;
        const double g201 = -0.306 - (em - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g521, g532, g533;
        // The eccentricity fits change form at e = 0.65, at 0.715 for g520, and at 0.7 for g521,
        // g532 and g533.
        if (em <= 0.65) {
            g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
            g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
            if (em > 0.715)
                g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
            else
                g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
        }
        if (em < 0.7) {
            g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
        }
        const double sini2 = sinim * sinim;
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinim *
                            (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                             0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                     6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 =
            29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 =
            29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        constexpr double root22 = 1.7891679e-6, root32 = 3.7393792e-7, root44 = 7.3636953e-9,
                         root52 = 1.1428639e-7, root54 = 2.1765803e-9;
        const double xno2 = xnodp * xnodp;
        const double ainv2 = aonv * aonv;
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        ds.d2201 = temp * f220 * g201;
        ds.d2211 = temp * f221 * g211;
        // Each higher degree takes one more factor of aonv: the degree-2 terms use n²/a², degree 3
        // uses n²/a³, and so on.
        temp1 *= aonv;
        temp = temp1 * root32;
        ds.d3210 = temp * f321 * g310;
        ds.d3222 = temp * f322 * g322;
        temp1 *= aonv;
        temp = 2.0 * temp1 * root44;
        ds.d4410 = temp * f441 * g410;
        ds.d4422 = temp * f442 * g422;
        temp1 *= aonv;
        temp = temp1 * root52;
        ds.d5220 = temp * f522 * g520;
        ds.d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        ds.d5421 = temp * f542 * g521;
        ds.d5433 = temp * f543 * g533;
        // The type-2 resonance angle is M + 2 node − 2 theta. xfact is its rate minus the mean
        // motion, which the integrator adds back as xni.
        ds.xlamo =
            std::fmod(el.meanAnomaly + el.ascendingNode + el.ascendingNode - theta - theta, kTwoPi);
        ds.xfact = common_.xmdot + ds.dmdt +
                   2.0 * (common_.xnodot + ds.dnodt - kRotationPerMinute) - xnodp;
    } else {
        // One-day (synchronous) orbits.
        constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        // del1 first holds the shared base so that del2 and del3 can use it, and is only then
        // overwritten with its own product.
        ds.del1 = 3.0 * xnodp * xnodp * aonv * aonv;
        ds.del2 = 2.0 * ds.del1 * f220 * g200 * q22;
        ds.del3 = 3.0 * ds.del1 * f330 * g300 * q33 * aonv;
        ds.del1 = ds.del1 * f311 * g310 * q31 * aonv;
        // The type-1 resonance angle is M + node + perigee − theta.
        ds.xlamo =
            std::fmod(el.meanAnomaly + el.ascendingNode + el.argumentPerigee - theta, kTwoPi);
        ds.xfact =
            common_.xmdot + xpidot - kRotationPerMinute + ds.dmdt + ds.domdt + ds.dnodt - xnodp;
    }

    // The integrator starts at epoch with the recovered mean motion and the epoch resonance angle.
    integrator_.atime = 0.0;
    integrator_.xni = xnodp;
    integrator_.xli = ds.xlamo;
}

InertialState SGP4::FindPosition(const DateTime& time)
{
    // Instants before the epoch give negative minutes.
    return FindPosition((time - elements_.epoch).TotalMinutes());
}

InertialState SGP4::FindPosition(double minutesSinceEpoch)
{
    // The result instant must be a calendar date; this also keeps NaN and infinities
    // away from the resonance integrator, which would step forever.
    const double ticks =
        double(elements_.epoch.Ticks()) + minutesSinceEpoch * double(TicksPerMinute);
    // The check is done in double so that an extreme or NaN minute count fails the comparison and
    // throws instead of overflowing the tick count.
    if (!(ticks >= 0.0 && ticks < kMaxTicks)) throw SatelliteException("Time out of range");
    if (useDeepSpace_) return FindPositionSdp4(minutesSinceEpoch);
    return FindPositionSgp4(minutesSinceEpoch);
}

InertialState SGP4::FindPositionSgp4(double tsince)
{
    const MeanElements& el = elements_;
    const NearSpaceConstants& ns = nearspace_;

    // The gravity rates act linearly in time; the node also gets the quadratic drag term.
    const double xmdf = el.meanAnomaly + common_.xmdot * tsince;
    const double omgadf = el.argumentPerigee + common_.omgdot * tsince;
    const double xnoddf = el.ascendingNode + common_.xnodot * tsince;
    double omega = omgadf;
    double xmp = xmdf;
    const double tsq = tsince * tsince;
    const double xnode = xnoddf + common_.xnodcf * tsq;
    double tempa = 1.0 - common_.c1 * tsince;
    double tempe = el.bstar * common_.c4 * tsince;
    double templ = common_.t2cof * tsq;

    if (!useSimpleModel_) {
        const double delomg = ns.omgcof * tsince;
        const double delmBase = 1.0 + common_.eta * std::cos(xmdf);
        const double delm = ns.xmcof * (delmBase * delmBase * delmBase - ns.delmo);
        // The same amount is added to the mean anomaly and subtracted from the perigee, so their
        // sum in the mean longitude is unchanged.
        const double temp = delomg + delm;
        xmp = xmdf + temp;
        omega = omgadf - temp;
        const double tcube = tsq * tsince;
        const double tfour = tsince * tcube;
        tempa = tempa - ns.d2 * tsq - ns.d3 * tcube - ns.d4 * tfour;
        tempe = tempe + el.bstar * ns.c5 * (std::sin(xmp) - ns.sinmao);
        templ = templ + ns.t3cof * tcube + tfour * (ns.t4cof + tsince * ns.t5cof);
    }

    // Drag shrinks a by tempa squared; for example, tempa = 0.99 gives 0.9801 of the recovered
    // axis.
    const double a = el.recoveredSemiMajorAxis * tempa * tempa;
    double e = el.eccentricity - tempe;
    // A drag-driven eccentricity at or below −0.001 throws. Smaller excursions are clamped into
    // [1e-6, 0.999999].
    if (e <= -0.001) throw SatelliteException("Error: (e <= -0.001)");
    if (e < 1.0e-6)
        e = 1.0e-6;
    else if (e > 0.999999)
        e = 0.999999;

    const double xl = xmp + omega + xnode + el.recoveredMeanMotion * templ;
    return CalculateFinalPositionVelocity(
        tsince, e, a, omega, xl, xnode, el.inclination, common_.xlcof, common_.aycof,
        common_.x3thm1, common_.x1mth2, common_.x7thm1, common_.cosio, common_.sinio);
}

InertialState SGP4::FindPositionSdp4(double tsince)
{
    const MeanElements& el = elements_;

    const double xmdf = el.meanAnomaly + common_.xmdot * tsince;
    const double omgadf = el.argumentPerigee + common_.omgdot * tsince;
    const double xnoddf = el.ascendingNode + common_.xnodot * tsince;
    const double tsq = tsince * tsince;
    double xnode = xnoddf + common_.xnodcf * tsq;
    const double tempa = 1.0 - common_.c1 * tsince;
    const double tempe = el.bstar * common_.c4 * tsince;
    const double templ = common_.t2cof * tsq;

    double xn = el.recoveredMeanMotion;
    double e = el.eccentricity;
    double xinc = el.inclination;
    double omega = omgadf;
    double xmam = xmdf;
    // The deep-space secular step updates mean anomaly, perigee, node, eccentricity, inclination
    // and mean motion in place, and may advance the resonance integrator.
    DeepSpaceSecular(tsince, xmam, omega, xnode, e, xinc, xn);

    if (xn <= 0.0) throw SatelliteException("Error: (xn <= 0.0)");
    // The semi-major axis is rebuilt from the current mean motion, because resonance can change
    // that motion.
    const double a = std::pow(kXke / xn, kTwoThirds) * tempa * tempa;
    e -= tempe;
    xmam += el.recoveredMeanMotion * templ;

    // Reduce the angles before the periodics, as Vallado et al. (AIAA 2006-6753) do: the
    // Lyddane form of the periodics uses the node's value, not only its direction.
    double xl = xmam + omega + xnode;
    xnode = std::fmod(xnode, kTwoPi);
    omega = std::fmod(omega, kTwoPi);
    xl = std::fmod(xl, kTwoPi);
    // xmam is recomputed from the reduced longitude, so mean anomaly plus perigee plus node keeps
    // its value modulo 2pi.
    xmam = std::fmod(xl - omega - xnode, kTwoPi);

    DeepSpacePeriodics(tsince, e, xinc, omega, xnode, xmam);
    // A negative inclination describes the same plane as its absolute value with the node turned
    // by pi and the perigee by −pi.
    if (xinc < 0.0) {
        xinc = -xinc;
        xnode += kPi;
        omega -= kPi;
    }
    if (e <= -0.001) throw SatelliteException("Error: (e <= -0.001)");
    if (e < 1.0e-6)
        e = 1.0e-6;
    else if (e > 0.999999)
        e = 0.999999;

    xl = xmam + omega + xnode;
    const double sinio = std::sin(xinc);
    const double cosio = std::cos(xinc);
    const double theta2 = cosio * cosio;
    // The long-period coefficients are rebuilt from the perturbed inclination, because here it
    // changes with time; the near-earth path uses the epoch values.
    return CalculateFinalPositionVelocity(
        tsince, e, a, omega, xl, xnode, xinc, LongPeriodL(sinio, cosio), 0.25 * kA3ovk2 * sinio,
        3.0 * theta2 - 1.0, 1.0 - theta2, 7.0 * theta2 - 1.0, cosio, sinio);
}

void SGP4::DeepSpaceSecular(double tsince, double& xll, double& omgasm, double& xnodes, double& em,
                            double& xinc, double& xn)
{
    const DeepSpaceConstants& ds = deepspace_;
    const MeanElements& el = elements_;

    em += ds.dedt * tsince;
    xinc += ds.didt * tsince;
    omgasm += ds.domdt * tsince;
    xnodes += ds.dnodt * tsince;
    xll += ds.dmdt * tsince;
    if (ds.resonance == 0) return;

    // Restart from the epoch when the request lies behind the integrator or on the other
    // side of the epoch; otherwise continue from where the last request left off.
    IntegratorState& in = integrator_;
    // Example: a request at +1500 min leaves atime at 1440. A later request at +3000 continues
    // from 1440, while one at +1000 (closer to epoch) or −500 (other side) restarts from epoch.
    if (in.atime == 0.0 || tsince * in.atime <= 0.0 || std::fabs(tsince) < std::fabs(in.atime)) {
        in.atime = 0.0;
        in.xni = el.recoveredMeanMotion;
        in.xli = ds.xlamo;
    }
    const double delt = tsince > 0.0 ? kStep : -kStep;

    constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
    constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330,
                     g54 = 4.4108898;
    double xndt = 0.0, xnddt = 0.0, xldot = 0.0, ft = 0.0;
    // Each pass evaluates the rates at the current state. The loop stops once the target is within
    // one step; otherwise it advances by a second-order Taylor step. The loop takes about
    // |tsince|/720 passes.
    for (;;) {
        if (ds.resonance == 1) {
            xndt = ds.del1 * std::sin(in.xli - fasx2) + ds.del2 * std::sin(2.0 * (in.xli - fasx4)) +
                   ds.del3 * std::sin(3.0 * (in.xli - fasx6));
            xldot = in.xni + ds.xfact;
            xnddt = ds.del1 * std::cos(in.xli - fasx2) +
                    2.0 * ds.del2 * std::cos(2.0 * (in.xli - fasx4)) +
                    3.0 * ds.del3 * std::cos(3.0 * (in.xli - fasx6));
            xnddt *= xldot;
        } else {
            const double xomi = el.argumentPerigee + common_.omgdot * in.atime;
            const double x2omi = xomi + xomi;
            const double x2li = in.xli + in.xli;
            xndt = ds.d2201 * std::sin(x2omi + in.xli - g22) + ds.d2211 * std::sin(in.xli - g22) +
                   ds.d3210 * std::sin(xomi + in.xli - g32) +
                   ds.d3222 * std::sin(-xomi + in.xli - g32) +
                   ds.d4410 * std::sin(x2omi + x2li - g44) + ds.d4422 * std::sin(x2li - g44) +
                   ds.d5220 * std::sin(xomi + in.xli - g52) +
                   ds.d5232 * std::sin(-xomi + in.xli - g52) +
                   ds.d5421 * std::sin(xomi + x2li - g54) + ds.d5433 * std::sin(-xomi + x2li - g54);
            xldot = in.xni + ds.xfact;
            xnddt =
                ds.d2201 * std::cos(x2omi + in.xli - g22) + ds.d2211 * std::cos(in.xli - g22) +
                ds.d3210 * std::cos(xomi + in.xli - g32) +
                ds.d3222 * std::cos(-xomi + in.xli - g32) +
                ds.d5220 * std::cos(xomi + in.xli - g52) +
                ds.d5232 * std::cos(-xomi + in.xli - g52) +
                2.0 * (ds.d4410 * std::cos(x2omi + x2li - g44) + ds.d4422 * std::cos(x2li - g44) +
                       ds.d5421 * std::cos(xomi + x2li - g54) +
                       ds.d5433 * std::cos(-xomi + x2li - g54));
            xnddt *= xldot;
        }
        if (std::fabs(tsince - in.atime) < kStep) {
            ft = tsince - in.atime;
            break;
        }
        in.xli += xldot * delt + xndt * kStep2;
        in.xni += xndt * delt + xnddt * kStep2;
        in.atime += delt;
    }

    // The remaining fraction ft uses the same Taylor form. In the 1500-minute example, ft is 60.
    xn = in.xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = in.xli + xldot * ft + xndt * ft * ft * 0.5;
    // This undoes the resonance angle definition with the sidereal angle at the request time to
    // recover the mean anomaly.
    const double theta = std::fmod(ds.gsto + tsince * kRotationPerMinute, kTwoPi);
    if (ds.resonance == 1)
        xll = xl - xnodes - omgasm + theta;
    else
        xll = xl - 2.0 * xnodes + 2.0 * theta;
}

void SGP4::DeepSpacePeriodics(double tsince, double& em, double& xinc, double& omgasm,
                              double& xnodes, double& xll) const
{
    const DeepSpaceConstants& ds = deepspace_;

    // The solar terms come first: zf is the solar angle corrected by the eccentricity, and f2 and
    // f3 are the shape functions that weight the amplitudes. The lunar terms below repeat this
    // with the lunar constants.
    double zm = ds.zmos + kZns * tsince;
    double zf = zm + 2.0 * kZes * std::sin(zm);
    double sinzf = std::sin(zf);
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = ds.se2 * f2 + ds.se3 * f3;
    const double sis = ds.si2 * f2 + ds.si3 * f3;
    const double sls = ds.sl2 * f2 + ds.sl3 * f3 + ds.sl4 * sinzf;
    const double sghs = ds.sgh2 * f2 + ds.sgh3 * f3 + ds.sgh4 * sinzf;
    const double shs = ds.sh2 * f2 + ds.sh3 * f3;

    zm = ds.zmol + kZnl * tsince;
    zf = zm + 2.0 * kZel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = ds.ee2 * f2 + ds.e3 * f3;
    const double sil = ds.xi2 * f2 + ds.xi3 * f3;
    const double sll = ds.xl2 * f2 + ds.xl3 * f3 + ds.xl4 * sinzf;
    const double sghl = ds.xgh2 * f2 + ds.xgh3 * f3 + ds.xgh4 * sinzf;
    const double shl = ds.xh2 * f2 + ds.xh3 * f3;

    const double pe = ses + sel;
    const double pinc = sis + sil;
    const double pl = sls + sll;
    double pgh = sghs + sghl;
    double ph = shs + shl;

    xinc += pinc;
    em += pe;
    const double sinis = std::sin(xinc);
    const double cosis = std::cos(xinc);

    // Above 0.2 rad of perturbed inclination the periodics apply directly; below it the
    // Lyddane form avoids the division by sin i.
    if (xinc >= 0.2) {
        // Dividing by sin i is used only at 0.2 rad or more, where sin i is above about 0.199.
        ph /= sinis;
        pgh -= cosis * ph;
        omgasm += pgh;
        xnodes += ph;
        xll += pl;
    } else {
        const double sinok = std::sin(xnodes);
        const double cosok = std::cos(xnodes);
        double alfdp = sinis * sinok;
        double betdp = sinis * cosok;
        const double dalf = ph * cosok + pinc * cosis * sinok;
        const double dbet = -ph * sinok + pinc * cosis * cosok;
        alfdp += dalf;
        betdp += dbet;
        // For low inclination, the node is rebuilt by atan2 from the perturbed components of the
        // inclination vector, avoiding division by sin i.
        xnodes = std::fmod(xnodes, kTwoPi);
        double xls = xll + omgasm + cosis * xnodes;
        const double dls = pl + pgh - pinc * xnodes * sinis;
        xls += dls;
        const double oldNode = xnodes;
        xnodes = std::atan2(alfdp, betdp);
        // Keep the node on the same turn as before.
        if (std::fabs(oldNode - xnodes) > kPi) {
            if (xnodes < oldNode)
                xnodes += kTwoPi;
            else
                xnodes -= kTwoPi;
        }
        xll += pl;
        // The perigee is solved so that mean anomaly plus perigee plus cos i times node matches
        // the perturbed xls.
        omgasm = xls - xll - cosis * xnodes;
    }
}

InertialState SGP4::CalculateFinalPositionVelocity(double tsince, double e, double a, double omega,
                                                   double xl, double xnode, double xinc,
                                                   double xlcof, double aycof, double x3thm1,
                                                   double x1mth2, double x7thm1, double cosio,
                                                   double sinio) const
{
    // Long-period periodics.
    const double beta2 = 1.0 - e * e;
    // Mean motion follows from the perturbed semi-major axis by the same Kepler relation as kXke.
    const double xn = kXke / std::pow(a, 1.5);
    const double axn = e * std::cos(omega);
    const double temp11 = 1.0 / (a * beta2);
    const double xll = temp11 * xlcof * axn;
    const double aynl = temp11 * aycof;
    const double xlt = xl + xll;
    const double ayn = e * std::sin(omega) + aynl;
    const double elsq = axn * axn + ayn * ayn;
    // elsq is the squared length of the eccentricity vector. A value of 1 or more has no elliptic
    // orbit and throws.
    if (elsq >= 1.0) throw SatelliteException("Error: (elsq >= 1.0)");

    // Kepler's equation for the eccentric longitude.
    const double capu = std::fmod(xlt - xnode, kTwoPi);
    double epw = capu;
    double sinepw = 0.0, cosepw = 0.0, ecose = 0.0, esine = 0.0;
    // The first Newton step is clamped to 1.25 times the eccentricity; for elsq = 0.01 that is
    // ±0.125 rad.
    const double maxNewtonCorrection = 1.25 * std::sqrt(elsq);
    for (int i = 0;; ++i) {
        sinepw = std::sin(epw);
        cosepw = std::cos(epw);
        ecose = axn * cosepw + ayn * sinepw;
        esine = axn * sinepw - ayn * cosepw;
        const double f = capu - epw + esine;
        // The loop stops on a residual below 1e-12 or after ten corrections. The sines and cosines
        // are recomputed first, so they always match the final epw.
        if (std::fabs(f) < 1.0e-12 || i == 10) break;
        const double fdot = 1.0 - ecose;
        double delta = f / fdot;
        if (i == 0) {
            if (delta > maxNewtonCorrection)
                delta = maxNewtonCorrection;
            else if (delta < -maxNewtonCorrection)
                delta = -maxNewtonCorrection;
        } else {
            // Steps after the first include the second-order term, using the previous step as its
            // estimate.
            delta = f / (fdot + 0.5 * esine * delta);
        }
        epw += delta;
    }

    // Short-period preliminaries.
    const double temp21 = 1.0 - elsq;
    const double pl = a * temp21;
    // pl is the semi-latus rectum in earth radii.
    if (pl < 0.0) throw SatelliteException("Error: (pl < 0.0)");
    const double r = a * (1.0 - ecose);
    const double temp31 = 1.0 / r;
    const double rdot = kXke * std::sqrt(a) * esine * temp31;
    const double rfdot = kXke * std::sqrt(pl) * temp31;
    const double temp32 = a * temp31;
    const double betal = std::sqrt(temp21);
    const double temp33 = 1.0 / (1.0 + betal);
    const double cosu = temp32 * (cosepw - axn + ayn * esine * temp33);
    const double sinu = temp32 * (sinepw - ayn - axn * esine * temp33);
    const double u = std::atan2(sinu, cosu);
    const double sin2u = 2.0 * sinu * cosu;
    // These are double-angle forms taken from sinu and cosu without calling the trigonometric
    // functions again.
    const double cos2u = 2.0 * cosu * cosu - 1.0;

    const double temp41 = 1.0 / pl;
    const double temp42 = kCk2 * temp41;
    const double temp43 = temp42 * temp41;

    // Short-period periodics.
    const double rk = r * (1.0 - 1.5 * temp43 * betal * x3thm1) + 0.5 * temp42 * x1mth2 * cos2u;
    const double uk = u - 0.25 * temp43 * x7thm1 * sin2u;
    const double xnodek = xnode + 1.5 * temp43 * cosio * sin2u;
    const double xinck = xinc + 1.5 * temp43 * cosio * sinio * cos2u;
    const double rdotk = rdot - xn * temp42 * x1mth2 * sin2u;
    const double rfdotk = rfdot + xn * temp42 * (x1mth2 * cos2u + 1.5 * x3thm1);

    // Orientation vectors.
    const double sinuk = std::sin(uk);
    const double cosuk = std::cos(uk);
    const double sinik = std::sin(xinck);
    const double cosik = std::cos(xinck);
    const double sinnok = std::sin(xnodek);
    const double cosnok = std::cos(xnodek);
    const double xmx = -sinnok * cosik;
    const double xmy = cosnok * cosik;
    const double ux = xmx * sinuk + cosnok * cosuk;
    const double uy = xmy * sinuk + sinnok * cosuk;
    const double uz = sinik * sinuk;
    const double vx = xmx * cosuk - cosnok * sinuk;
    const double vy = xmy * cosuk - sinnok * sinuk;
    const double vz = sinik * cosuk;

    // Positions are converted from earth radii to km. Velocities are converted from earth radii
    // per minute to km/s by R/60.
    const SpaceVector position(rk * ux * kEarthRadiusKm, rk * uy * kEarthRadiusKm,
                               rk * uz * kEarthRadiusKm);
    const double velocityScale = kEarthRadiusKm / 60.0;
    const SpaceVector velocity((rdotk * ux + rfdotk * vx) * velocityScale,
                               (rdotk * uy + rfdotk * vy) * velocityScale,
                               (rdotk * uz + rfdotk * vz) * velocityScale);
    // AddMinutes truncates to whole ticks. FindPosition's range check keeps the sum inside the
    // calendar.
    const DateTime when = elements_.epoch.AddMinutes(tsince);
    // A corrected radius under one earth radius throws DecayedException, carrying the instant and
    // the computed vectors.
    if (rk < 1.0) throw DecayedException(when, position, velocity);
    return InertialState{when, position, velocity};
}

} // namespace orbit
