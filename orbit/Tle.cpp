/*
 * Turns a name and two fixed-width element lines into numbers. Parse checks each line's length and
 * leading digit, then cuts every field by the column constants and hands it to one of four
 * extractors, chosen by how the format writes that field. Each extractor rebuilds a plain decimal
 * text from the field, and ConvertToDouble reads that text. The first malformed character anywhere
 * throws TleException. Because the constructor parses at once, a Tle either holds every field or
 * is never made. Angles are stored in degrees and converted only when asked for, through Angle.
 */
#include "orbit/Tle.h"

#include "orbit/Angles.h"

#include <locale>
#include <sstream>

namespace orbit {

namespace {

// Column layout of the published format; offsets from 0.
constexpr size_t kLineNumberOffset = 0;
constexpr size_t kNoradOffset = 2, kNoradLength = 5;
constexpr size_t kIntDesignatorOffset = 9, kIntDesignatorLength = 8;
constexpr size_t kEpochYearOffset = 18, kEpochYearLength = 2;
constexpr size_t kEpochDayOffset = 20, kEpochDayLength = 12;
constexpr size_t kMeanMotionDt2Offset = 33, kMeanMotionDt2Length = 10;
constexpr size_t kMeanMotionDdt6Offset = 44, kMeanMotionDdt6Length = 8;
constexpr size_t kBStarOffset = 53, kBStarLength = 8;
constexpr size_t kInclinationOffset = 8, kInclinationLength = 8;
constexpr size_t kRaanOffset = 17, kRaanLength = 8;
constexpr size_t kEccentricityOffset = 26, kEccentricityLength = 7;
constexpr size_t kArgPerigeeOffset = 34, kArgPerigeeLength = 8;
constexpr size_t kMeanAnomalyOffset = 43, kMeanAnomalyLength = 8;
constexpr size_t kMeanMotionOffset = 52, kMeanMotionLength = 11;
constexpr size_t kRevolutionOffset = 63, kRevolutionLength = 5;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

double ConvertToDouble(const std::string& text)
{
    std::istringstream stream(text);
    // The classic locale keeps '.' as the decimal point whatever the program's global locale is.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    // fail() rejects text that has no number at all. Skipping whitespace and then requiring end of
    // input rejects trailing characters, so "1.2x" throws.
    if (stream.fail() || !(stream >> std::ws).eof())
        throw TleException("Failed to convert value to double");
    return value;
}

// Leading blanks are allowed, then only digits. " 123" gives 123, "1 23" throws, and an all-blank
// field gives 0.
unsigned int ExtractInteger(const std::string& field)
{
    bool seenDigit = false;
    unsigned int value = 0;
    for (char c : field) {
        if (IsDigit(c)) {
            value = value * 10 + unsigned(c - '0');
            seenDigit = true;
        } else if (seenDigit) {
            throw TleException("Unexpected non digit");
        } else if (c != ' ') {
            throw TleException("Invalid character");
        }
    }
    return value;
}

// pointPosition counts from 1: the field's pointPosition-th character is the point.
double ExtractDouble(const std::string& field, size_t pointPosition)
{
    std::string text;
    bool seenDigit = false;
    const size_t pointIndex = pointPosition - 1;
    for (size_t i = 0; i < pointIndex && i < field.size(); ++i) {
        const char c = field[i];
        // A sign is taken only in the first column, and before the point only blanks may precede
        // the digits. For the first-derivative field (point at position 2), "-.00002182" becomes
        // "-0.00002182".
        if (i == 0 && (c == '+' || c == '-')) {
            text += c;
        } else if (IsDigit(c)) {
            text += c;
            seenDigit = true;
        } else if (seenDigit) {
            throw TleException("Unexpected non digit");
        } else if (c != ' ') {
            throw TleException("Invalid character");
        }
    }
    // The point must sit exactly at pointPosition, so a shifted value or a field too short to
    // reach it fails here.
    if (pointIndex >= field.size() || field[pointIndex] != '.')
        throw TleException("Failed to find decimal point");
    // A bare sign counts as nothing: "-.5" and ".5" both get their leading zero.
    if (!seenDigit) text += '0';
    text += '.';
    // The fraction must be all digits, so a blank after the point throws.
    for (size_t i = pointIndex + 1; i < field.size(); ++i) {
        if (!IsDigit(field[i])) throw TleException("Invalid digit");
        text += field[i];
    }
    return ConvertToDouble(text);
}

// Eccentricity has an implied leading point: "0001234" becomes 0.0001234. Blanks are rejected.
double ExtractImpliedPointDouble(const std::string& field)
{
    std::string text = "0.";
    for (char c : field) {
        if (!IsDigit(c)) throw TleException("Invalid digit");
        text += c;
    }
    return ConvertToDouble(text);
}

// " 12345-3" means 0.12345e-3.
double ExtractExponential(const std::string& field)
{
    std::string text;
    // The first character is the mantissa's sign and the next-to-last is the exponent's sign. The
    // last character goes through the digit branch as the exponent. For example, "-11606-4" builds
    // "-0.11606e-4".
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (i == 0) {
            if (c == '-')
                text += "-0.";
            else if (c == ' ' || c == '+')
                text += "0.";
            else
                throw TleException("Invalid sign");
        } else if (i + 2 == field.size()) {
            if (c != '-' && c != '+') throw TleException("Invalid exponential sign");
            text += 'e';
            text += c;
        } else {
            if (!IsDigit(c)) throw TleException("Invalid digit");
            text += c;
        }
    }
    return ConvertToDouble(text);
}

} // namespace

Tle::Tle(const std::string& name, const std::string& line1, const std::string& line2)
    : name_(name), line1_(line1), line2_(line2)
{
    Parse();
}

double Tle::Angle(double degrees, bool inDegrees)
{
    return inDegrees ? degrees : DegreesToRadians(degrees);
}

void Tle::Parse()
{
    // Both lines must be exactly kLineLength characters, so a line missing its last column, or
    // carrying trailing blanks, is rejected.
    if (line1_.size() != kLineLength) throw TleException("Invalid length for line one");
    if (line2_.size() != kLineLength) throw TleException("Invalid length for line two");
    if (line1_[kLineNumberOffset] != '1') throw TleException("Invalid line beginning for line one");
    if (line2_[kLineNumberOffset] != '2') throw TleException("Invalid line beginning for line two");

    // Both lines must carry the same satellite number, or the pair is refused.
    const unsigned int number1 = ExtractInteger(line1_.substr(kNoradOffset, kNoradLength));
    const unsigned int number2 = ExtractInteger(line2_.substr(kNoradOffset, kNoradLength));
    if (number1 != number2) throw TleException("Satellite numbers do not match");
    noradNumber_ = number1;

    if (name_.empty()) name_ = line1_.substr(kNoradOffset, kNoradLength);

    intDesignator_ = line1_.substr(kIntDesignatorOffset, kIntDesignatorLength);
    unsigned int year = ExtractInteger(line1_.substr(kEpochYearOffset, kEpochYearLength));
    const double day = ExtractDouble(line1_.substr(kEpochDayOffset, kEpochDayLength), 4);
    // The first derivative is written with the point in the second column. The second derivative
    // and B* use the implied-point exponent form instead.
    meanMotionDt2_ = ExtractDouble(line1_.substr(kMeanMotionDt2Offset, kMeanMotionDt2Length), 2);
    meanMotionDdt6_ =
        ExtractExponential(line1_.substr(kMeanMotionDdt6Offset, kMeanMotionDdt6Length));
    bstar_ = ExtractExponential(line1_.substr(kBStarOffset, kBStarLength));

    inclination_ = ExtractDouble(line2_.substr(kInclinationOffset, kInclinationLength), 4);
    rightAscendingNode_ = ExtractDouble(line2_.substr(kRaanOffset, kRaanLength), 4);
    eccentricity_ =
        ExtractImpliedPointDouble(line2_.substr(kEccentricityOffset, kEccentricityLength));
    argumentPerigee_ = ExtractDouble(line2_.substr(kArgPerigeeOffset, kArgPerigeeLength), 4);
    meanAnomaly_ = ExtractDouble(line2_.substr(kMeanAnomalyOffset, kMeanAnomalyLength), 4);
    // The mean motion has its point at the third position: "15.72125391" reads as 15.72125391
    // revolutions per day.
    meanMotion_ = ExtractDouble(line2_.substr(kMeanMotionOffset, kMeanMotionLength), 3);
    // The revolution number allows leading blanks, like the satellite number.
    orbitNumber_ = ExtractInteger(line2_.substr(kRevolutionOffset, kRevolutionLength));

    // Two-digit years: 57..99 are 1957..1999 (the first satellite), 00..56 are 2000..2056.
    year += year > 56 ? 1900 : 2000;
    epoch_ = DateTime(int(year), day);
}

} // namespace orbit
