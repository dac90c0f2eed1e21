// The star data of the sky chart: the catalogue (xs.dat), the constellation figures
// (zx.dat) with their shown names (xzcn.dat), and the bodies drawn over them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace charts {

// One 16-byte little-endian record of xs.dat.
struct StarRecord {
    int32_t number = 0;       // the key by which zx.dat refers to the star (HR number)
    float magnitude = 0;      // visual
    float rightAscension = 0; // radians
    float declination = 0;    // radians
};

inline constexpr size_t kStarRecordSize = 16;

struct StarCatalog {
    std::vector<StarRecord> records;

    // First record with that number, or null. A record whose values are not finite or
    // whose magnitude is absurd counts as absent, so a damaged file cannot feed NaN or
    // huge numbers into the pixel arithmetic of the chart.
    const StarRecord* Find(int32_t number) const;
};

// Reads xs.dat whole; a trailing partial record is ignored. False (and an empty
// catalogue) when the file cannot be read.
bool LoadStarCatalog(const std::filesystem::path& path, StarCatalog& catalog);
StarCatalog StarCatalogFromBytes(std::string_view bytes);

inline constexpr int kMaxFigures = 88;
inline constexpr int kMaxFigureStars = 100; // 50 segments
inline constexpr size_t kMaxFigureNameBytes = 20;
inline constexpr size_t kMaxNameTokenBytes = 21;

struct ConstellationFigure {
    int32_t segmentCount = 0;
    // UTF-8; the key of zx.dat, replaced by the display name of xzcn.dat when one
    // matches, at most 20 bytes in GBK.
    std::string name;
    // Into the catalogue that built the figure; null where the number was not found.
    std::vector<const StarRecord*> stars;

    // Both ends of segment i, or false when the segment is beyond the count or an end
    // is missing.
    bool Segment(int i, const StarRecord*& from, const StarRecord*& to) const;
};

struct Body {
    int index = 0;
    std::string name;
    double magnitude = 0;                               // fixed, only for the dot size
    double eclipticLongitude = 0, eclipticLatitude = 0; // geocentric, radians
    double rightAscension = 0, declination = 0;         // apparent, radians
};

using BodyList = std::array<Body, 9>;
BodyList MakeBodyList();

// Where the last chart was drawn, for projecting further points onto it.
struct SkyProjection {
    double latitudeDeg = 0;
    double siderealHours = 0;
    int cx = 0, cy = 0, radius = 0;
};

struct SkyChart {
    BodyList bodies = MakeBodyList();
    std::vector<ConstellationFigure> figures;
    int figureCount = -1;               // -1: the figures could not be loaded; none are drawn
    std::vector<std::string> nameLines; // xzcn.dat, UTF-8
    SkyProjection projection;
};

// Builds the chart's figures from xzcn.dat and zx.dat over the catalogue, which must
// outlive the chart unchanged. Any failure leaves figureCount at -1.
SkyChart BuildSkyChart(const std::filesystem::path& namesPath,
                       const std::filesystem::path& figuresPath, const StarCatalog& catalog);

// zx.dat is stored XORed with a mask that depends on the byte position only; the same
// call scrambles and unscrambles.
uint8_t FigureMask(size_t position);
std::string ScrambleFigures(std::string_view data);

// Parses unscrambled figure data; false when it breaks the format or its limits.
bool ParseFigures(std::string_view data, const StarCatalog& catalog,
                  std::vector<ConstellationFigure>& figures);
// Gives each figure the display name of the first pair whose key equals its name.
void ApplyDisplayNames(std::vector<ConstellationFigure>& figures,
                       const std::vector<std::string>& nameLines);

} // namespace charts
