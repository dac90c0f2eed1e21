/*
 * Loads the binary star catalogue and the constellation figure file and builds a SkyChart from
 * them. BuildSkyChart reads the name lines, unmasks the figure file with ScrambleFigures, lets
 * ParseFigures resolve each star number through StarCatalog::Find, then renames the figures with
 * ApplyDisplayNames; it stores the figures and sets figureCount only when every step succeeds.
 * Catalogue fields are read byte by byte as little-endian numbers, so the result does not depend
 * on the host's byte order.
 */
#include "charts/StarData.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "platform/Files.h"
#include "platform/Gbk.h"

namespace charts {
namespace {

// The mask rule shared with tools/gen_stars.py: trunc(i * multiplier + 7 * (i mod 13))
// mod 255. The decimal multiplier drifts through every residue without a short period;
// the integer term stirs neighbouring bytes. Both sides compute it in IEEE doubles.
constexpr double kMaskMultiplier = 1.61803;
constexpr long long kMaskTermFactor = 7;
constexpr long long kMaskTermPeriod = 13;

// Far above any real figure file (ours is a few kB); protects the mask arithmetic and
// the memory of a start-up that meets a wrong file.
constexpr size_t kMaxFigureFileBytes = 1 << 20;
// Star number tokens longer than this are rejected before std::stol.
constexpr size_t kMaxStarNumberDigits = 6;

// The bytes are assembled least significant first, and the bit pattern is then copied into the
// signed type.
int32_t ReadInt32(const unsigned char* p)
{
    uint32_t v =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    int32_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
}

// The same little-endian assembly; memcpy reinterprets the 32 bits as a float.
float ReadFloat32(const unsigned char* p)
{
    uint32_t v =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// Rejects a record with a non-finite field or any field beyond ±100, so Find returns no star for
// it.
bool Usable(const StarRecord& r)
{
    return std::isfinite(r.magnitude) && std::isfinite(r.rightAscension) &&
           std::isfinite(r.declination) && std::fabs(r.magnitude) <= 100.0f &&
           std::fabs(r.rightAscension) <= 100.0f && std::fabs(r.declination) <= 100.0f;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

const StarRecord* StarCatalog::Find(int32_t number) const
{
    // The first record with the number decides: a later duplicate is never reached, even when the
    // first one is unusable.
    for (const StarRecord& r : records)
        if (r.number == number) return Usable(r) ? &r : nullptr;
    return nullptr;
}

StarCatalog StarCatalogFromBytes(std::string_view bytes)
{
    StarCatalog catalog;
    // A trailing partial record is ignored; fewer bytes than one record give an empty catalogue.
    size_t count = bytes.size() / kStarRecordSize;
    catalog.records.resize(count);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < count; ++i, p += kStarRecordSize) {
        StarRecord& r = catalog.records[i];
        r.number = ReadInt32(p);
        r.magnitude = ReadFloat32(p + 4);
        r.rightAscension = ReadFloat32(p + 8);
        r.declination = ReadFloat32(p + 12);
    }
    return catalog;
}

bool LoadStarCatalog(const std::filesystem::path& path, StarCatalog& catalog)
{
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    // On a read failure the catalogue is emptied; a readable file always replaces it and returns
    // true, even one too short to hold a record.
    if (!bytes) {
        catalog.records.clear();
        return false;
    }
    catalog = StarCatalogFromBytes(*bytes);
    return true;
}

bool ConstellationFigure::Segment(int i, const StarRecord*& from, const StarRecord*& to) const
{
    // Stars are stored in pairs, segment i being stars 2i and 2i+1; returns false for an index
    // past segmentCount or past the stored stars, or when either star was not found.
    if (i < 0 || i >= segmentCount || size_t(2 * i + 1) >= stars.size()) return false;
    from = stars[size_t(2 * i)];
    to = stars[size_t(2 * i + 1)];
    return from && to;
}

BodyList MakeBodyList()
{
    // This order fixes the slots the drawing code uses (Sun 0, Moon 1, planets from 2); the
    // magnitudes only size the dots.
    static const struct {
        const char* name;
        double magnitude;
    } table[9] = {{"太阳", -7}, {"月亮", -7}, {"水星", 3},   {"金星", -1}, {"火星", 2},
                  {"木星", 0},  {"土星", 1},  {"天王星", 5}, {"海王星", 6}};
    BodyList list;
    for (int i = 0; i < 9; ++i) {
        list[size_t(i)].index = i;
        list[size_t(i)].name = table[i].name;
        list[size_t(i)].magnitude = table[i].magnitude;
    }
    return list;
}

// Position 1 gives 1.61803 + 7 = 8.61803, truncated to 8; position 13 gives 21.03439 + 0, so 21.
// The result is always 0 to 254.
uint8_t FigureMask(size_t position)
{
    long long i = (long long)position;
    double v = double(i) * kMaskMultiplier + double(kMaskTermFactor * (i % kMaskTermPeriod));
    return uint8_t((long long)v % 255);
}

// Each byte is XORed with a mask that depends only on its position, so the same call masks and
// unmasks, and the length is unchanged.
std::string ScrambleFigures(std::string_view data)
{
    std::string out(data);
    for (size_t i = 0; i < out.size(); ++i) out[i] = char(uint8_t(out[i]) ^ FigureMask(i));
    return out;
}

// With "Ori 2 10 11 11 12" the figure Ori gets segmentCount 2 and the stars Find(10), Find(11),
// Find(11), Find(12); a star not in the catalogue is stored as nullptr, and Segment later skips
// its segment.
bool ParseFigures(std::string_view data, const StarCatalog& catalog,
                  std::vector<ConstellationFigure>& figures)
{
    // Cleared first; on a false return the figures already parsed remain, and BuildSkyChart then
    // discards them.
    figures.clear();
    std::optional<std::string_view> pendingName; // a name not yet followed by its count
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = pos;
        if (IsDigit(data[pos])) {
            while (end < data.size() && IsDigit(data[end])) ++end;
            std::string_view digits = data.substr(pos, end - pos);
            if (pendingName) {
                // A name and a number: a new figure with its segment count.
                if (figures.size() >= size_t(kMaxFigures) || digits.size() > 3) return false;
                int count = std::stoi(std::string(digits));
                if (count > kMaxFigureStars / 2) return false;
                ConstellationFigure figure;
                figure.segmentCount = count;
                // The name is cut to kMaxFigureNameBytes as GBK bytes before it is converted to
                // UTF-8.
                figure.name =
                    platform::GbkToUtf8(platform::CutGbk(*pendingName, kMaxFigureNameBytes));
                figures.push_back(std::move(figure));
                pendingName.reset();
            } else {
                // A star number of the current figure; the data must have started one.
                if (figures.empty() || digits.size() > kMaxStarNumberDigits ||
                    figures.back().stars.size() >= size_t(kMaxFigureStars))
                    return false;
                figures.back().stars.push_back(
                    catalog.Find(int32_t(std::stol(std::string(digits)))));
            }
        } else {
            while (end < data.size() && data[end] != ' ') ++end;
            if (end - pos > kMaxNameTokenBytes) return false;
            // A second name before a count replaces the first; a name left pending at the end is
            // dropped.
            pendingName = data.substr(pos, end - pos);
        }
        pos = end + 1; // the separator after every token is skipped unread
    }
    return true;
}

void ApplyDisplayNames(std::vector<ConstellationFigure>& figures,
                       const std::vector<std::string>& nameLines)
{
    for (ConstellationFigure& figure : figures) {
        // nameLines come in pairs, the display name followed by the name as the figures carry it;
        // the first matching pair wins, an unmatched figure keeps its name, and an odd last line
        // is ignored.
        for (size_t i = 0; i + 1 < nameLines.size(); i += 2) {
            if (nameLines[i + 1] == figure.name) {
                // Cut so that its GBK form fits kMaxFigureNameBytes.
                figure.name = platform::CutUtf8AsGbk(nameLines[i], kMaxFigureNameBytes);
                break;
            }
        }
    }
}

SkyChart BuildSkyChart(const std::filesystem::path& namesPath,
                       const std::filesystem::path& figuresPath, const StarCatalog& catalog)
{
    SkyChart chart;
    std::optional<std::vector<std::string>> names = platform::ReadLines(namesPath, true);
    // Without the name lines the chart comes back empty and figureCount keeps its default.
    if (!names) return chart;
    chart.nameLines = std::move(*names);
    std::optional<std::string> scrambled = platform::ReadFileBytes(figuresPath);
    // An unreadable or oversized figure file, or any parse failure, leaves the name lines but no
    // figures.
    if (!scrambled || scrambled->size() > kMaxFigureFileBytes) return chart;
    std::vector<ConstellationFigure> figures;
    if (!ParseFigures(ScrambleFigures(*scrambled), catalog, figures)) return chart;
    ApplyDisplayNames(figures, chart.nameLines);
    chart.figures = std::move(figures);
    // Set only after every step has succeeded.
    chart.figureCount = int(chart.figures.size());
    return chart;
}

} // namespace charts
