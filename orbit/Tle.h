// Two-line element set: fixed-column parsing with strict per-field rules.
#pragma once

#include "orbit/DateTime.h"

#include <stdexcept>
#include <string>

namespace orbit {

class TleException : public std::runtime_error {
public:
    explicit TleException(const std::string& message) : std::runtime_error(message) {}
};

class Tle {
public:
    // Parses both lines; throws TleException on the first violation. An empty name
    // becomes the five characters of line 1's satellite-number field.
    Tle(const std::string& name, const std::string& line1, const std::string& line2);

    const std::string& Name() const { return name_; }
    const std::string& Line1() const { return line1_; }
    const std::string& Line2() const { return line2_; }
    const std::string& IntDesignator() const { return intDesignator_; }
    DateTime Epoch() const { return epoch_; }
    double MeanMotionDt2() const { return meanMotionDt2_; }
    double MeanMotionDdt6() const { return meanMotionDdt6_; }
    double BStar() const { return bstar_; }
    // Angles: degrees as stored when inDegrees, else radians.
    double Inclination(bool inDegrees) const { return Angle(inclination_, inDegrees); }
    double RightAscendingNode(bool inDegrees) const
    {
        return Angle(rightAscendingNode_, inDegrees);
    }
    double Eccentricity() const { return eccentricity_; }
    double ArgumentPerigee(bool inDegrees) const { return Angle(argumentPerigee_, inDegrees); }
    double MeanAnomaly(bool inDegrees) const { return Angle(meanAnomaly_, inDegrees); }
    // Revolutions per day.
    double MeanMotion() const { return meanMotion_; }
    unsigned int NoradNumber() const { return noradNumber_; }
    unsigned int OrbitNumber() const { return orbitNumber_; }

    static constexpr size_t kLineLength = 69;

private:
    static double Angle(double degrees, bool inDegrees);
    void Parse();

    std::string name_;
    std::string line1_;
    std::string line2_;
    std::string intDesignator_;
    DateTime epoch_;
    double meanMotionDt2_ = 0.0;
    double meanMotionDdt6_ = 0.0;
    double bstar_ = 0.0;
    double inclination_ = 0.0;
    double rightAscendingNode_ = 0.0;
    double eccentricity_ = 0.0;
    double argumentPerigee_ = 0.0;
    double meanAnomaly_ = 0.0;
    double meanMotion_ = 0.0;
    unsigned int noradNumber_ = 0;
    unsigned int orbitNumber_ = 0;
};

} // namespace orbit
