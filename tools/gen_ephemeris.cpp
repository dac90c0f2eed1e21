// Writes astro/generated/PlanetTables.cpp and astro/generated/MoonTables.cpp from the
// published series: VSOP87D (Bretagnon & Francou 1988) and ELP/MPP02 (Chapront & Francou
// 2003, DE405 fit). Run by hand when the tables change; the build never runs it.
//
//   tq-gen-ephemeris REFDATA_DIR OUTPUT_DIR [--step DAYS]
//
// REFDATA_DIR holds vsop87d/, elp/elpmpp02/ and SOURCES.md. The program also prints how far
// the truncated lunar table lies from the full published series over 1950-2050.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ld = long double;

namespace {

constexpr ld kPi = 3.141592653589793238462643383279502884L;
constexpr ld kTwoPi = 2 * kPi;
constexpr ld kArcsecPerRad = 206264.80624709636L;
constexpr ld kRadPerArcsec = 1 / kArcsecPerRad;
constexpr ld kRadPerDeg = kPi / 180;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

std::vector<std::string> ReadLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path.string());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Columns are 1-based and inclusive, as in the published record descriptions.
std::string Field(const std::string& line, size_t first, size_t last)
{
    if (line.size() < last) Fail("short record: '" + line + "'");
    return Trim(line.substr(first - 1, last - first + 1));
}

ld ParseReal(std::string text)
{
    std::replace(text.begin(), text.end(), 'D', 'E');
    char* end = nullptr;
    const ld v = std::strtold(text.c_str(), &end);
    if (text.empty() || *end != '\0') Fail("bad number '" + text + "'");
    return v;
}

int ParseInt(const std::string& text)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') Fail("bad integer '" + text + "'");
    return int(v);
}

std::string FormatLd(ld v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", v);
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s + "L";
}

// The amplitude times 10^decimals, rounded half away from zero, worked on the decimal text so
// that ties are recognised exactly.
std::string ScaledRoundedAmplitude(const std::string& text, int decimals)
{
    std::string s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    while (int(frac.size()) < decimals + 1) frac += '0';
    std::string digits = intPart + frac.substr(0, decimals);
    const bool roundUp = frac[decimals] >= '5';
    for (char c : digits + frac)
        if (c < '0' || c > '9') Fail("bad amplitude '" + text + "'");
    // Add one to the decimal digit string when rounding up.
    if (roundUp) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i];
    }
    const auto nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    return (negative && digits != "0" ? "-" : "") + digits + ".0L";
}

// ---------------------------------------------------------------------------------------
// Provenance: the rows of SOURCES.md that describe each input file.

struct Provenance {
    std::vector<std::string> sourceLines;

    explicit Provenance(const fs::path& sourcesMd) : sourceLines(ReadLines(sourcesMd)) {}

    // The table row "| name | size | sha256 |" after the section heading that contains
    // `section`; also checks the size so that a changed input is noticed.
    std::string Row(const std::string& section, const fs::path& file) const
    {
        const std::string name = file.filename().string();
        bool inSection = false;
        for (const auto& line : sourceLines) {
            if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)
                inSection = line.find(section) != std::string::npos;
            if (!inSection) continue;
            const std::string prefix = "| " + name + " |";
            if (line.rfind(prefix, 0) == 0) {
                std::stringstream cells(line.substr(prefix.size()));
                std::string size;
                std::getline(cells, size, '|');
                if (std::to_string(fs::file_size(file)) != Trim(size))
                    Fail(name + ": size differs from SOURCES.md");
                return line;
            }
        }
        Fail(name + ": not listed in SOURCES.md");
    }
};

// ---------------------------------------------------------------------------------------
// VSOP87D

struct VsopTerm {
    std::string amplitude, phase, frequency; // decimal text as published
};

constexpr const char* kBodyFiles[8] = {"ear", "mer", "ven", "mar", "jup", "sat", "ura", "nep"};
constexpr const char* kBodyNames[8] = {"Earth",   "Mercury", "Venus",  "Mars",
                                       "Jupiter", "Saturn",  "Uranus", "Neptune"};
constexpr int kDivisorDecimals[8] = {10, 9, 9, 9, 8, 8, 8, 8};

// Leading terms kept per block: [body][coordinate][power].
constexpr int kTermCounts[8][3][6] = {
    {{186, 114, 60, 8, 4, 4}, {23, 3, 1, 0, 0, 0}, {236, 142, 85, 5, 9, 2}},
    {{141, 89, 17, 10, 9, 2}, {73, 21, 12, 9, 7, 2}, {118, 64, 13, 9, 5, 0}},
    {{79, 39, 17, 4, 4, 3}, {36, 21, 4, 4, 4, 1}, {87, 37, 14, 3, 1, 0}},
    {{192, 144, 87, 32, 14, 9}, {44, 28, 8, 5, 3, 2}, {212, 171, 94, 28, 12, 4}},
    {{161, 120, 131, 65, 26, 7}, {42, 42, 36, 18, 8, 1}, {174, 144, 179, 93, 45, 9}},
    {{262, 200, 180, 77, 35, 17}, {68, 63, 47, 32, 15, 6}, {355, 324, 242, 157, 64, 28}},
    {{173, 99, 48, 30, 5, 1}, {35, 26, 12, 5, 1, 0}, {275, 170, 92, 51, 11, 0}},
    {{56, 24, 7, 4, 2, 1}, {19, 15, 5, 1, 1, 0}, {71, 21, 14, 1, 0, 0}},
};

using VsopBlocks = std::vector<VsopTerm>[3][6];

void ReadVsop(const fs::path& file, VsopBlocks& blocks)
{
    const auto lines = ReadLines(file);
    size_t i = 0;
    while (i < lines.size()) {
        const std::string& h = lines[i++];
        if (Trim(h).empty()) continue;
        const auto v = h.find("VARIABLE");
        const auto p = h.find("*T**");
        if (v == std::string::npos || p == std::string::npos) Fail(file.string() + ": bad header");
        const int coordinate = ParseInt(Trim(h.substr(v + 8, 2))) - 1;
        int power = 0, count = 0;
        if (std::sscanf(h.c_str() + p + 4, "%d %d", &power, &count) != 2 || coordinate < 0 ||
            coordinate > 2 || power < 0 || power > 5)
            Fail(file.string() + ": bad header");
        auto& block = blocks[coordinate][power];
        for (int k = 0; k < count; ++k, ++i) {
            if (i >= lines.size()) Fail(file.string() + ": truncated block");
            const std::string& t = lines[i];
            block.push_back({Field(t, 80, 97), Field(t, 98, 111), Field(t, 112, 131)});
        }
    }
}

void WritePlanetTables(const fs::path& refdata, const fs::path& outDir, const Provenance& prov)
{
    std::ostringstream out;
    out << "// GENERATED by tools/gen_ephemeris.cpp - do not edit.\n"
           "//\n"
           "// VSOP87D heliocentric series (ecliptic and equinox of date), leading terms of each\n"
           "// block in published order; amplitudes scaled by the divisor and rounded half away "
           "from\n"
           "// zero from their decimal text; phases and frequencies as printed.\n"
           "// Bretagnon P. & Francou G., A&A 202, 309 (1988); CDS VizieR VI/81, original ASCII\n"
           "// files as vendored verbatim by GitHub THRASTRO/ephem.js at commit 2f679a1f (see\n"
           "// refdata/SOURCES.md section 1).\n"
           "// Inputs, refdata/vsop87d/ (file | size | sha256):\n";
    std::vector<fs::path> files;
    for (const char* f : kBodyFiles)
        files.push_back(refdata / "vsop87d" / ("VSOP87D." + std::string(f)));
    for (const auto& f : files) out << "//   " << prov.Row("vsop87d", f) << "\n";
    out << "\n#include \"astro/SeriesTables.h\"\n\nnamespace astro::tables {\n";

    for (int body = 0; body < 8; ++body) {
        VsopBlocks blocks;
        ReadVsop(files[body], blocks);
        int index = 20;
        std::vector<int> starts;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 6; ++k) {
                const int n = kTermCounts[body][c][k];
                if (n > int(blocks[c][k].size()))
                    Fail(std::string(kBodyNames[body]) + ": block has fewer terms than kept");
                starts.push_back(index);
                index += 3 * n;
            }
        starts.push_back(index);
        out << "\nconst long double kVsop" << kBodyNames[body] << "[" << index << "] = {\n";
        out << "    1e" << kDivisorDecimals[body] << "L,\n   ";
        for (int s : starts) out << " " << s << ",";
        out << "\n";
        static const char* coordName = "LBR";
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 6; ++k) {
                const int n = kTermCounts[body][c][k];
                if (n == 0) continue;
                out << "    // " << coordName[c] << k << ": " << n << " of " << blocks[c][k].size()
                    << " terms\n";
                for (int j = 0; j < n; ++j) {
                    const auto& t = blocks[c][k][j];
                    out << "    " << ScaledRoundedAmplitude(t.amplitude, kDivisorDecimals[body])
                        << ", " << t.phase << "L, " << t.frequency << "L,\n";
                }
            }
        out << "};\n";
    }
    out << "\nconst long double* const kPlanetTables[8] = {kVsopEarth, kVsopMercury, kVsopVenus,"
           " kVsopMars,\n                                           kVsopJupiter, kVsopSaturn,"
           " kVsopUranus, kVsopNeptune};\n\n} // namespace astro::tables\n";

    std::ofstream f(outDir / "PlanetTables.cpp", std::ios::binary);
    f << out.str();
    if (!f) Fail("cannot write PlanetTables.cpp");
}

// ---------------------------------------------------------------------------------------
// ELP/MPP02, DE405 fit

// Argument polynomials: x0 in degrees, x1..x4 in arc-seconds per century^k. The DE405-fit
// values with the corrections of the authors' note (Tables 3, 5 and 6) applied; transcribed
// in refdata/elp/ARGUMENTS.md section 1.5.
struct Poly {
    ld c[5];
};
constexpr Poly kW1 = {{218.3166348972L, 1732559343.38498L, -6.845830L, 0.00641535L, -0.000041930L}};
constexpr Poly kT = {{100.4664273667L, 129597742.30032L, -0.020200L, 0.00000900L, 0.000000150L}};
constexpr Poly kD = {{297.8502075306L, 1602961601.08466L, -6.825630L, 0.00640635L, -0.000042080L}};
constexpr Poly kF = {{93.2720998944L, 1739527262.96645L, -13.202219L, -0.00110253L, -0.000006070L}};
constexpr Poly kL = {{134.9633341500L, 1717915922.99181L, 31.412564L, 0.05171448L, -0.000254940L}};
constexpr Poly kLp = {{357.5290800972L, 129596581.05690L, -0.549465L, 0.00012714L, -0.000011229L}};

// Planetary mean longitudes (note Table 2): degrees, minutes, seconds and arc-seconds/cy.
struct Linear {
    int deg, min;
    ld sec, rate;
};
constexpr Linear kPlanets[8] = {{252, 15, 3.216919L, 538101628.68888L},
                                {181, 58, 44.758419L, 210664136.45777L},
                                {0, 0, 0, 0}, // the Earth-Moon barycentre: kT, filled in below
                                {355, 26, 3.642778L, 68905077.65936L},
                                {34, 21, 5.379392L, 10925660.57335L},
                                {50, 4, 38.902495L, 4399609.33632L},
                                {314, 3, 4.354234L, 1542482.57845L},
                                {304, 20, 56.808371L, 786547.89700L}};

constexpr ld kPrecession = 5029.0966L;   // p, arc-seconds per century
constexpr ld kPrecessionFix = -0.29965L; // delta p of the DE405 fit

// Argument polynomial in radians per century^k.
struct ArgPoly {
    ld c[5] = {0, 0, 0, 0, 0};
};

ArgPoly FromPoly(const Poly& p)
{
    ArgPoly a;
    a.c[0] = p.c[0] * kRadPerDeg;
    for (int k = 1; k < 5; ++k) a.c[k] = p.c[k] * kRadPerArcsec;
    return a;
}

// The 13 arguments of the perturbation files in their order: D, F, l, l', Me, V, T, Ma, J,
// S, U, N, zeta.
std::vector<ArgPoly> PerturbationArguments()
{
    std::vector<ArgPoly> a = {FromPoly(kD), FromPoly(kF), FromPoly(kL), FromPoly(kLp)};
    for (int i = 0; i < 8; ++i) {
        if (i == 2) {
            a.push_back(FromPoly(kT));
            continue;
        }
        ArgPoly p;
        p.c[0] =
            (kPlanets[i].deg + kPlanets[i].min / 60.0L + kPlanets[i].sec / 3600.0L) * kRadPerDeg;
        p.c[1] = kPlanets[i].rate * kRadPerArcsec;
        a.push_back(p);
    }
    ArgPoly zeta = FromPoly(kW1);
    zeta.c[1] += (kPrecession + kPrecessionFix) * kRadPerArcsec;
    a.push_back(zeta);
    return a;
}

// One published term: amplitude(s), multipliers and time power, kept in its original form
// for the full-series evaluation.
struct ElpTerm {
    int coordinate = 0; // 0 longitude, 1 latitude, 2 distance
    int power = 0;      // power of t
    bool main = false;  // main problem (sine in L, B; cosine in r) or perturbation (S sin + C cos)
    ld a = 0;           // main problem amplitude, corrected
    ld s = 0, c = 0;    // perturbation coefficients
    int mult[13] = {};
    // The same term as A cos(B + C1 t + C2 t^2 + C3 t^3 + C4 t^4).
    ld amp = 0, phase = 0, freq[4] = {};
    size_t order = 0; // position in the published files, for a stable choice among equals
};

constexpr ld kDistanceScale = 384747.961370173L / 384747.980674318L;

// Main-problem amplitude corrections of the DE405 fit (note section 4.3.1).
struct MainCorrection {
    ld nu = kW1.c[1];             // arc-seconds per century
    ld dnu = 0.55604L - 0.35106L; // 0.55604 + Delta W1(1)
    ld dnp = -0.0642L + 0.00732L; // -0.0642 + Delta T(1)
    ld dGamma = (-0.08066L + 0.00085L) * kRadPerArcsec;
    ld dE = (0.01789L - 0.00006L) * kRadPerArcsec;
    ld dep = (-0.12879L + 0.00224L) * kRadPerArcsec;
    ld m = 0.074801329L;
    ld alpha = 0.002571881L;

    ld Apply(ld a, const ld b[6], bool distance) const
    {
        const ld b1 = b[0] + 2 * alpha / (3 * m) * b[4];
        ld out = a + b1 * (dnp / nu - m * dnu / nu) + b[1] * dGamma + b[2] * dE + b[3] * dep;
        if (distance) out -= 2.0L / 3.0L * a * dnu / nu;
        return out;
    }
};

void ToCosineForm(ElpTerm& t, const std::vector<ArgPoly>& args)
{
    ld arg[5] = {0, 0, 0, 0, 0};
    const int nArgs = t.main ? 4 : 13;
    for (int i = 0; i < nArgs; ++i)
        for (int k = 0; k < 5; ++k) arg[k] += t.mult[i] * args[i].c[k];
    ld amp, shift;
    if (t.main) {
        amp = t.a;
        shift = t.coordinate == 2 ? 0 : -kPi / 2; // sin x = cos(x - pi/2)
    } else {
        amp = std::sqrt(t.s * t.s + t.c * t.c);
        shift = -std::atan2(t.s, t.c); // S sin x + C cos x = A cos(x - psi)
    }
    ld b = std::fmod(arg[0] + shift, kTwoPi);
    if (b < 0) b += kTwoPi;
    t.amp = amp;
    t.phase = b;
    for (int k = 0; k < 4; ++k) t.freq[k] = arg[k + 1];
}

std::vector<ElpTerm> ReadElp(const fs::path& dir, std::vector<std::string>& usedFiles)
{
    const auto args = PerturbationArguments();
    const MainCorrection corr;
    std::vector<ElpTerm> terms;
    size_t order = 0;
    for (int c = 0; c < 3; ++c) {
        const auto mainFile = dir / ("ELP_MAIN.S" + std::to_string(c + 1));
        usedFiles.push_back(mainFile.string());
        const auto lines = ReadLines(mainFile);
        const int count = ParseInt(Field(lines.at(0), 26, 35));
        if (int(lines.size()) < count + 1) Fail(mainFile.string() + ": truncated");
        for (int i = 1; i <= count; ++i) {
            const auto& l = lines[i];
            ElpTerm t;
            t.coordinate = c;
            t.main = true;
            for (int k = 0; k < 4; ++k) t.mult[k] = ParseInt(Field(l, 1 + 3 * k, 3 + 3 * k));
            ld b[6];
            for (int k = 0; k < 6; ++k) b[k] = ParseReal(Field(l, 28 + 12 * k, 39 + 12 * k));
            t.a = corr.Apply(ParseReal(Field(l, 15, 27)), b, c == 2);
            if (c == 2) t.a *= kDistanceScale;
            t.order = order++;
            ToCosineForm(t, args);
            terms.push_back(t);
        }
        const auto pertFile = dir / ("ELP_PERT.S" + std::to_string(c + 1));
        usedFiles.push_back(pertFile.string());
        const auto plines = ReadLines(pertFile);
        size_t i = 0;
        while (i < plines.size()) {
            if (Trim(plines[i]).empty()) {
                ++i;
                continue;
            }
            const int n = ParseInt(Field(plines[i], 26, 35));
            const int power = ParseInt(Field(plines[i], 36, 45));
            ++i;
            for (int j = 0; j < n; ++j, ++i) {
                if (i >= plines.size()) Fail(pertFile.string() + ": truncated");
                const auto& l = plines[i];
                ElpTerm t;
                t.coordinate = c;
                t.power = power;
                t.s = ParseReal(Field(l, 6, 25));
                t.c = ParseReal(Field(l, 26, 45));
                if (c == 2) {
                    t.s *= kDistanceScale;
                    t.c *= kDistanceScale;
                }
                for (int k = 0; k < 13; ++k) t.mult[k] = ParseInt(Field(l, 46 + 3 * k, 48 + 3 * k));
                t.order = order++;
                ToCosineForm(t, args);
                terms.push_back(t);
            }
        }
    }
    return terms;
}

// Kept terms per coordinate and power of T.
constexpr int kMoonCounts[3][3] = {{442, 149, 2}, {206, 45, 12}, {221, 52, 12}};
// The stored C2 is scaled by 1e4, C3 and C4 by 1e8, so that the stored numbers stay of
// ordinary size.
constexpr ld kFreqScale[4] = {1, 1e4L, 1e8L, 1e8L};

using MoonTable = std::vector<const ElpTerm*>[3][3];

void SelectMoonTerms(const std::vector<ElpTerm>& terms, MoonTable& table)
{
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            std::vector<const ElpTerm*> pool;
            for (const auto& t : terms)
                if (t.coordinate == c && t.power == k) pool.push_back(&t);
            std::stable_sort(pool.begin(), pool.end(), [](const ElpTerm* a, const ElpTerm* b) {
                return std::fabs(a->amp) > std::fabs(b->amp);
            });
            if (int(pool.size()) < kMoonCounts[c][k]) Fail("too few lunar terms");
            pool.resize(kMoonCounts[c][k]);
            table[c][k] = pool;
        }
}

void WriteMoonTables(const MoonTable& table, const std::vector<std::string>& usedFiles,
                     const fs::path& outDir, const Provenance& prov)
{
    std::ostringstream out;
    out << "// GENERATED by tools/gen_ephemeris.cpp - do not edit.\n"
           "//\n"
           "// Lunar series ELP/MPP02, DE405 fit, geocentric, mean ecliptic of date. Each "
           "published\n"
           "// term (main problem with the fit's amplitude corrections; perturbations S sin + C "
           "cos)\n"
           "// is written A cos(B + C1 T + C2 T^2 1e-4 + C3 T^3 1e-8 + C4 T^4 1e-8), T in Julian\n"
           "// centuries, A in arc-seconds or km, angles in radians; distances scaled by\n"
           "// 384747.961370173 / 384747.980674318. Per coordinate and power of T the terms with "
           "the\n"
           "// largest |A| are kept; the main problem and the T^0 perturbations share one table.\n"
           "// Chapront J. & Francou G., A&A 404, 735 (2003); SYRTE, Observatoire de Paris, files\n"
           "// as vendored unmodified by GitHub THRASTRO/ephem.js at commit 2f679a1f (see\n"
           "// refdata/SOURCES.md section 2a). Argument polynomials: refdata/elp/ARGUMENTS.md "
           "1.5.\n"
           "// Inputs, refdata/elp/elpmpp02/ (file | size | sha256):\n";
    for (const auto& f : usedFiles) out << "//   " << prov.Row("elpmpp02", f) << "\n";
    out << "\n#include \"astro/SeriesTables.h\"\n\nnamespace astro::tables {\n";
    static const char* names[3] = {"Longitude", "Latitude", "Distance"};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            const auto& sub = table[c][k];
            out << "\nconst long double kMoon" << names[c] << k << "[" << 6 * sub.size()
                << "] = {\n";
            for (const ElpTerm* t : sub) {
                out << "    " << FormatLd(t->amp) << ", " << FormatLd(t->phase);
                for (int j = 0; j < 4; ++j) out << ", " << FormatLd(t->freq[j] * kFreqScale[j]);
                out << ",\n";
            }
            out << "};\n";
        }
    out << "\nconst MoonSubTable kMoonTables[3][3] = {\n";
    for (int c = 0; c < 3; ++c) {
        out << "    {";
        for (int k = 0; k < 3; ++k)
            out << "{kMoon" << names[c] << k << ", " << 6 * table[c][k].size() << "}"
                << (k < 2 ? ", " : "");
        out << "},\n";
    }
    out << "};\n\n} // namespace astro::tables\n";
    std::ofstream f(outDir / "MoonTables.cpp", std::ios::binary);
    f << out.str();
    if (!f) Fail("cannot write MoonTables.cpp");
}

// ---------------------------------------------------------------------------------------
// Truncation error of the lunar table against the full published series.

ld Eval(const Poly& p, ld t, bool degreesConstant = true)
{
    const ld c0 = degreesConstant ? p.c[0] * 3600 : p.c[0];
    return c0 + t * (p.c[1] + t * (p.c[2] + t * (p.c[3] + t * p.c[4])));
}

// The full series in the authors' form: V = W1 + sum S1 + pA + delta p t, U = sum S2, r = sum S3.
void FullMoon(const std::vector<ElpTerm>& terms, const std::vector<ArgPoly>& args, ld t, ld out[3])
{
    ld x[13];
    const ld tp[5] = {1, t, t * t, t * t * t, t * t * t * t};
    for (int i = 0; i < 13; ++i) {
        x[i] = 0;
        for (int k = 0; k < 5; ++k) x[i] += args[i].c[k] * tp[k];
    }
    ld sum[3] = {0, 0, 0};
    for (const auto& term : terms) {
        const int n = term.main ? 4 : 13;
        ld phi = 0;
        for (int i = 0; i < n; ++i)
            if (term.mult[i]) phi += term.mult[i] * x[i];
        ld v;
        if (term.main)
            v = term.coordinate == 2 ? term.a * std::cos(phi) : term.a * std::sin(phi);
        else
            v = tp[term.power] * (term.s * std::sin(phi) + term.c * std::cos(phi));
        sum[term.coordinate] += v;
    }
    const ld pA = t * (kPrecession + t * (1.1120L + t * (0.000077L - t * 0.00002353L)));
    out[0] = (Eval(kW1, t) + sum[0] + pA + kPrecessionFix * t) * kRadPerArcsec;
    out[1] = sum[1] * kRadPerArcsec;
    out[2] = sum[2];
}

// The truncated table evaluated as the program does.
void TruncatedMoon(const MoonTable& table, ld t, ld out[3])
{
    for (int c = 0; c < 3; ++c) {
        ld total = 0;
        if (c == 0) {
            total = (3.81034409L + 8399.684730072L * t - 0.00003319L * t * t +
                     3.11e-8L * t * t * t - 2.033e-10L * t * t * t * t) *
                        kArcsecPerRad +
                    5028.792262L * t + 1.1124406L * t * t + 0.00007699L * t * t * t -
                    0.000023479L * t * t * t * t - 1.78e-8L * t * t * t * t * t;
        }
        ld tk = 1;
        for (int k = 0; k < 3; ++k, tk *= t) {
            ld sum = 0;
            for (const ElpTerm* e : table[c][k]) {
                const ld s = e->freq[0] * t + e->freq[1] * kFreqScale[1] * t * t * 1e-4L +
                             e->freq[2] * kFreqScale[2] * t * t * t * 1e-8L +
                             e->freq[3] * kFreqScale[3] * t * t * t * t * 1e-8L;
                sum += e->amp * std::cos(e->phase + s);
            }
            total += sum * tk;
        }
        out[c] = c == 2 ? total : total * kRadPerArcsec;
    }
}

void ReportMoonError(const std::vector<ElpTerm>& terms, const MoonTable& table, ld stepDays)
{
    const auto args = PerturbationArguments();
    const ld jd0 = 2433282.5L; // 1950-01-01 00:00
    const ld jd1 = 2469807.5L; // 2050-01-01 00:00
    ld maxErr[3] = {0, 0, 0}, sumSq[3] = {0, 0, 0};
    long count = 0;
    for (ld jd = jd0; jd <= jd1; jd += stepDays, ++count) {
        const ld t = (jd - 2451545.0L) / 36525.0L;
        ld full[3], trunc[3];
        FullMoon(terms, args, t, full);
        TruncatedMoon(table, t, trunc);
        for (int c = 0; c < 3; ++c) {
            ld d = trunc[c] - full[c];
            if (c == 0) d = std::remainder(d, kTwoPi);
            if (c < 2) d *= kArcsecPerRad;
            maxErr[c] = std::max(maxErr[c], std::fabs(d));
            sumSq[c] += d * d;
        }
    }
    std::printf("Lunar table - full ELP/MPP02 (DE405), 1950-2050, %ld instants every %.2Lf days:\n",
                count, stepDays);
    std::printf("  longitude  max %.3Lf\"  rms %.3Lf\"\n", maxErr[0], std::sqrt(sumSq[0] / count));
    std::printf("  latitude   max %.3Lf\"  rms %.3Lf\"\n", maxErr[1], std::sqrt(sumSq[1] / count));
    std::printf("  distance   max %.3Lf km  rms %.3Lf km\n", maxErr[2],
                std::sqrt(sumSq[2] / count));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REFDATA_DIR OUTPUT_DIR [--step DAYS]\n", argv[0]);
        return 2;
    }
    try {
        const fs::path refdata = argv[1];
        const fs::path outDir = argv[2];
        ld step = 3.7L;
        for (int i = 3; i + 1 < argc; i += 2)
            if (std::string(argv[i]) == "--step") step = ParseReal(argv[i + 1]);
        if (!(step > 0)) Fail("--step must be positive");
        fs::create_directories(outDir);
        const Provenance prov(refdata / "SOURCES.md");

        WritePlanetTables(refdata, outDir, prov);
        std::printf("wrote %s\n", (outDir / "PlanetTables.cpp").string().c_str());

        std::vector<std::string> used;
        const auto terms = ReadElp(refdata / "elp" / "elpmpp02", used);
        MoonTable table;
        SelectMoonTerms(terms, table);
        WriteMoonTables(table, used, outDir, prov);
        std::printf("wrote %s\n", (outDir / "MoonTables.cpp").string().c_str());
        std::printf("first longitude term %.5Lf\", first distance term %.5Lf km\n",
                    table[0][0][0]->amp, table[2][0][0]->amp);
        ReportMoonError(terms, table, step);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tq-gen-ephemeris: %s\n", e.what());
        return 1;
    }
    return 0;
}
