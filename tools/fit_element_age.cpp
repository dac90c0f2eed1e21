// Fits the element-age error model to consecutive element sets of one object and prints the
// coefficients (for predict/ElementAge.h) and the table of docs/element-age.md.
//   tq-fit-element-age tests/fixtures/css_week.tle
#include "predict/ElementAge.h"
#include "predict/ElementAgeFit.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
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
        const auto sets = predict::ReadElementSets(in);
        const auto pairs = predict::PairErrors(sets, predict::kElementAgeLimitDays);
        std::printf("%zu element sets, %zu pairs up to %.0f days\n\n", sets.size(), pairs.size(),
                    predict::kElementAgeLimitDays);
        const char* names[3] = {"along", "cross", "radial"};
        const predict::ErrorPart parts[3] = {predict::ErrorPart::Along, predict::ErrorPart::Cross,
                                             predict::ErrorPart::Radial};
        predict::MeanSquareModel models[3];
        std::printf("mean square = c2 t^2 + c3 t^3 + c4 t^4 (km^2, t in days)\n");
        for (int i = 0; i < 3; ++i) {
            models[i] = predict::FitMeanSquare(pairs, parts[i]);
            std::printf("%-6s c2 %.10g  c3 %.10g  c4 %.10g\n", names[i], models[i].c2, models[i].c3,
                        models[i].c4);
        }
        std::printf("\n| age (days) | pairs (age within 0.5 day) | along RMS km: model / pairs "
                    "| cross | radial |\n|---|---|---|---|---|\n");
        for (double age : {1.0, 2.0, 3.0, 5.0, 7.0}) {
            const auto bin = predict::BinAround(pairs, age, 0.5);
            std::printf("| %.0f | %d | %.2f / %.2f | %.3f / %.3f | %.3f / %.3f |\n", age,
                        bin.pairs, models[0].RmsAt(age), bin.rms.alongKm, models[1].RmsAt(age),
                        bin.rms.crossKm, models[2].RmsAt(age), bin.rms.radialKm);
        }
        std::printf("\nage_days,along_km,cross_km,radial_km\n");
        for (const auto& p : pairs)
            std::printf("%.3f,%.3f,%.3f,%.3f\n", p.ageDays, p.alongKm, p.crossKm, p.radialKm);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tq-fit-element-age: %s\n", e.what());
        return 2;
    }
    return 0;
}
