// Calibrates the element-age bound on consecutive element sets of one object and prints the
// rates (for predict/ElementAge.h) and the held-out table of docs/element-age.md.
//   tq-fit-element-age tests/fixtures/css_week.tle
#include "predict/ElementAge.h"
#include "predict/ElementAgeFit.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    // Usage errors, an unreadable file and any std::exception thrown during fitting all exit with
    // status 2, so a caller cannot tell these cases apart by exit code.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq-fit-element-age ELEMENT_FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "tq-fit-element-age: cannot read %s\n", argv[1]);
        return 2;
    }
    try {
        using namespace predict;
        const auto sets = ReadElementSets(in);
        // Each stage feeds the next: the pairs go to the held-out bounds, then the calibration
        // factors, then the per-bin rates, and all of them reach HeldOut, so this order of calls
        // cannot change.
        const auto pairs = PairErrors(sets, kElementAgeLimitDays);
        std::printf("%zu element sets, %zu pairs up to %.0f days\n\n", sets.size(), pairs.size(),
                    kElementAgeLimitDays);
        const auto heldOut = HeldOutBounds(pairs);
        const PositionErrorRms factor = CalibrationFactors(pairs, heldOut);
        const BoundRates rates = FitBoundRates(pairs, factor);
        std::printf("calibration factors: along %.2f cross %.2f radial %.2f\n\n", factor.alongKm,
                    factor.crossKm, factor.radialKm);
        std::printf("inline constexpr PositionErrorRms kBoundKmPerDay[kAgeBinCount] = {\n");
        // Prints a C++ initializer ready to paste. Every row but the last ends in a comma, and the
        // last closes the array with "};".
        for (int k = 0; k < kAgeBinCount; ++k)
            std::printf("    {%.7g, %.7g, %.7g}%s\n", rates.bin[k].alongKm, rates.bin[k].crossKm,
                        rates.bin[k].radialKm, k + 1 < kAgeBinCount ? "," : "};");

        const HeldOutTable t = HeldOut(pairs, heldOut, factor, rates);
        std::printf("\n| age (days) | pairs | time: RMS / bound s, held out within | cross: RMS / "
                    "bound km, within | radial: RMS / bound km, within |\n|---|---|---|---|---|\n");
        // Each bin is labelled from the previous bin's end to its own end, so the first bin starts
        // at 0.
        double from = 0;
        for (int k = 0; k < kAgeBinCount; ++k) {
            const HeldOutBin& b = t.bin[k];
            std::printf("| %g–%g | %d | %.2f / %.2f, %.0f %% | %.3f / %.3f, %.0f %% | %.3f / %.3f, "
                        "%.0f %% |\n",
                        from, kAgeBinEndDays[k], b.pairs, b.timeRmsS, b.timeBoundRmsS,
                        100 * b.within.alongKm, b.rms.crossKm, b.boundRms.crossKm,
                        100 * b.within.crossKm, b.rms.radialKm, b.boundRms.radialKm,
                        100 * b.within.radialKm);
            from = kAgeBinEndDays[k];
        }
        // The summary row has four cells against the header's five, and its pair count is the
        // size_t total rather than a per-bin int.
        std::printf("| all | %zu | %.0f %% | %.0f %% | %.0f %% |\n", pairs.size(),
                    100 * t.within.alongKm, 100 * t.within.crossKm, 100 * t.within.radialKm);
        // Dumps every pair as CSV after the Markdown table, so the raw errors can be inspected or
        // plotted outside this program.
        std::printf("\nage_days,along_km,cross_km,radial_km,speed_km_s,older,newer\n");
        for (const auto& p : pairs)
            std::printf("%.4f,%.4f,%.4f,%.4f,%.5f,%d,%d\n", p.ageDays, p.alongKm, p.crossKm,
                        p.radialKm, p.speedKmPerS, p.older, p.newer);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tq-fit-element-age: %s\n", e.what());
        return 2;
    }
    return 0;
}
