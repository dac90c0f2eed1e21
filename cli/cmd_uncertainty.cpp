// uncertainty --age DAYS: the element-age bounds at an age, the numbers the lists carry.
#include "cli/Cli.h"
#include "cli/Context.h"
#include "cli/Tracking.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/Json.h"
#include "predict/ChaserFields.h"
#include "predict/ElementAge.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// The texts that stand for the model where it does not reach.
constexpr const char* kTooOld = "误差很大";

// Fixed-point text with the given number of decimals; for example, 1.23456 with 3 decimals gives
// "1.235".
std::string Fixed(double v, int decimals)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The station's speed at its element set's epoch, km/s.
double StationSpeed(const cli::GlobalOptions& options)
{
    const cli::TleLines lines = cli::LoadTleLines(options);
    try {
        orbit::SGP4 sgp4(orbit::Tle(lines.name, lines.line1, lines.line2));
        // The speed is velocity.w at minute 0, the element set's epoch. It is asked for only when
        // the age lies within the model, so an age past it needs no readable element file.
        return sgp4.FindPosition(0.0).velocity.w;
    } catch (const std::exception& e) {
        throw cli::UsageError(std::string("element set: ") + e.what());
    }
}

int RunUncertainty(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto ageText = cli::TakeOption(args, "--age");
    if (!ageText) throw cli::UsageError("uncertainty needs --age DAYS");
    if (!args.empty())
        throw cli::UsageError("uncertainty: unexpected argument \"" + args[0] + "\"");
    const double age = cli::ParseNumber(*ageText, "--age");
    // A NaN or infinite age is refused here, before the model is asked.
    if (!std::isfinite(age)) throw cli::UsageError("--age must be a finite number of days");

    const auto rms = predict::ElementErrorAt(age);
    // The cells start as the beyond-model row: the age, then kTooOld in all four bound columns.
    // Only a bound from ElementErrorAt replaces them.
    std::vector<std::string> cells{Fixed(age, 3), kTooOld, kTooOld, kTooOld, kTooOld};
    if (rms) {
        // The same bound every age sentence of the program states.
        const double time = predict::AgeTimeUncertaintyS(age, StationSpeed(options));
        // Each position bound is an RMS error times kUncertaintySigmas. For example, if that
        // factor were 2, an along-track RMS of 1.5 km would print as 3.000.
        const double k = predict::kUncertaintySigmas;
        cells = {Fixed(age, 3), Fixed(time, 2), Fixed(k * rms->alongKm, 3),
                 Fixed(k * rms->crossKm, 3), Fixed(k * rms->radialKm, 3)};
    }
    // JSON takes precedence over CSV, and each output form returns as soon as it is printed.
    if (options.json) {
        // Past the model the numbers are null and beyond_model says why.
        platform::JsonWriter w;
        w.BeginObject().Key("age_days").Number(cells[0]);
        const char* names[4] = {"time_unc_s", "along_unc_km", "cross_unc_km", "radial_unc_km"};
        for (int i = 0; i < 4; ++i) {
            w.Key(names[i]);
            // Beyond the model, JSON has nulls where the CSV and plain outputs carry the kTooOld
            // text.
            if (rms)
                w.Number(cells[size_t(i) + 1]);
            else
                w.Null();
        }
        w.Key("beyond_model")
            .Bool(!rms)
            .Key("model_limit_days")
            .Number(predict::kElementAgeLimitDays);
        w.EndObject();
        std::printf("%s\n", w.Text().c_str());
        return 0;
    }
    if (options.csv) {
        std::printf("age_days,time_unc_s,along_unc_km,cross_unc_km,radial_unc_km\n%s\n",
                    cli::CsvLine(cells).c_str());
        return 0;
    }
    if (!rms) {
        // The model's limit is printed with no decimals.
        std::printf("elements %s days old: %s (the model covers %.0f days)\n", cells[0].c_str(),
                    kTooOld, predict::kElementAgeLimitDays);
        return 0;
    }
    std::printf("elements %s days old: time +-%s s, position along the track +-%s km, across it "
                "+-%s km, radially +-%s km (each about 95%%)\n",
                cells[0].c_str(), cells[1].c_str(), cells[2].c_str(), cells[3].c_str(),
                cells[4].c_str());
    return 0;
}

const cli::RegisterCommand
    reg("uncertainty",
        "uncertainty --age DAYS   element-age bounds (about 95%, calibrated on held-out element "
        "sets): event time (along-track bound over the station's speed) and position along, "
        "across, radial; the program's own Sun and Moon add about 0.005 s and 0.1 km "
        "(README: How sure, how wide); also --csv, --json",
        &RunUncertainty);

} // namespace
