// SGP4/SDP4 analytic propagation (Spacetrack Report No. 3, with the corrections of
// Vallado, Crawford, Hujsak and Kelso, AIAA 2006-6753), WGS-72 constants.
#pragma once

#include "orbit/Coordinates.h"
#include "orbit/DateTime.h"
#include "orbit/Tle.h"

#include <stdexcept>
#include <string>

namespace orbit {

class SatelliteException : public std::runtime_error {
public:
    explicit SatelliteException(const std::string& message) : std::runtime_error(message) {}
};

// The orbit has reached the earth's surface; carries where and when that was found.
class DecayedException : public std::runtime_error {
public:
    DecayedException(const DateTime& time, const SpaceVector& position, const SpaceVector& velocity)
        : std::runtime_error("Satellite decayed"), time_(time), position_(position),
          velocity_(velocity)
    {
    }
    DateTime Time() const { return time_; }
    const SpaceVector& Position() const { return position_; }
    const SpaceVector& Velocity() const { return velocity_; }

private:
    DateTime time_;
    SpaceVector position_;
    SpaceVector velocity_;
};

// Element-set values in the units the model works in, plus the Brouwer values recovered
// from the element set's Kozai mean motion.
struct MeanElements {
    double meanAnomaly = 0.0;     // rad
    double ascendingNode = 0.0;   // rad
    double argumentPerigee = 0.0; // rad
    double eccentricity = 0.0;
    double inclination = 0.0; // rad
    double meanMotion = 0.0;  // Kozai, rad/min
    double bstar = 0.0;       // 1/earth radii
    DateTime epoch;
    double recoveredSemiMajorAxis = 0.0; // earth radii
    double recoveredMeanMotion = 0.0;    // rad/min
    double perigee = 0.0;                // km above the equatorial radius
    double period = 0.0;                 // min

    explicit MeanElements(const Tle& tle);
};

class SGP4 {
public:
    // Throws SatelliteException for an eccentricity or inclination out of range.
    explicit SGP4(const Tle& tle);

    // Not const: the deep-space resonance integrator keeps its state between queries.
    InertialState FindPosition(const DateTime& time);
    InertialState FindPosition(double minutesSinceEpoch);

    const MeanElements& Elements() const { return elements_; }
    bool UseDeepSpace() const { return useDeepSpace_; }
    bool UseSimpleModel() const { return useSimpleModel_; }
    // Atmosphere parameter s in km above the equatorial radius (78 unless the perigee is low).
    double AtmosphereParameterKm() const;

private:
    struct CommonConstants {
        double cosio, sinio, x3thm1, x1mth2, x7thm1, eta, t2cof, c1, c4, aycof, xlcof, xmdot,
            omgdot, xnodot, xnodcf, s4;
    };
    struct NearSpaceConstants {
        double c5, omgcof, xmcof, delmo, sinmao, d2, d3, d4, t3cof, t4cof, t5cof;
    };
    struct DeepSpaceConstants {
        double gsto, zmol, zmos;
        // Lunar-solar periodic coefficients.
        double e3, ee2, se2, se3, sgh2, sgh3, sgh4, sh2, sh3, si2, si3, sl2, sl3, sl4, xgh2, xgh3,
            xgh4, xh2, xh3, xi2, xi3, xl2, xl3, xl4;
        // Secular rates.
        double dedt, didt, dmdt, dnodt, domdt;
        // Resonance: 0 none, 1 one-day, 2 half-day.
        int resonance;
        double del1, del2, del3, d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421,
            d5433, xfact, xlamo;
    };
    struct IntegratorState {
        double atime, xni, xli;
    };

    void Initialise();
    void DeepSpaceInitialise(double eccsq, double betao, double xpidot);
    InertialState FindPositionSdp4(double tsince);
    InertialState FindPositionSgp4(double tsince);
    InertialState CalculateFinalPositionVelocity(double tsince, double e, double a, double omega,
                                                 double xl, double xnode, double xinc, double xlcof,
                                                 double aycof, double x3thm1, double x1mth2,
                                                 double x7thm1, double cosio, double sinio) const;
    void DeepSpaceSecular(double tsince, double& xll, double& omgasm, double& xnodes, double& em,
                          double& xinc, double& xn);
    void DeepSpacePeriodics(double tsince, double& em, double& xinc, double& omgasm, double& xnodes,
                            double& xll) const;

    MeanElements elements_;
    CommonConstants common_{};
    NearSpaceConstants nearspace_{};
    DeepSpaceConstants deepspace_{};
    IntegratorState integrator_{};
    bool useSimpleModel_ = false;
    bool useDeepSpace_ = false;
};

} // namespace orbit
