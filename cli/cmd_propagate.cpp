// propagate MIN[,MIN...]: TEME position and velocity at minutes since the set's epoch.
#include "cli/Cli.h"
#include "cli/Context.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/Json.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// Loads the element lines that the global options choose and builds the propagator. Any exception
// from parsing or construction becomes a usage error, so a bad element file exits with 2. The
// returned optional is always engaged, because every other path throws.
std::optional<orbit::SGP4> BuildPropagator(const cli::GlobalOptions& options)
{
    const cli::TleLines lines = cli::LoadTleLines(options);
    try {
        return orbit::SGP4(orbit::Tle(lines.name, lines.line1, lines.line2));
    } catch (const std::exception& e) {
        // A set that does not parse or has no orbit is a bad input file.
        throw cli::UsageError(std::string("element set: ") + e.what());
    }
}

int RunPropagate(const cli::GlobalOptions& options, const std::vector<std::string>& args)
{
    // Separate arguments and comma-separated parts both count, so "propagate 0,10 20" asks for 0,
    // 10 and 20 minutes, in that order. Every number is parsed before the propagator is built, so
    // a bad number fails without the element file being read.
    if (args.empty()) throw cli::UsageError("propagate needs MIN[,MIN...]");
    std::vector<double> minutes;
    for (const auto& arg : args)
        for (const auto& part : cli::SplitCommas(arg))
            minutes.push_back(cli::ParseNumber(part, "minutes since epoch"));
    auto sgp4 = BuildPropagator(options);

    if (options.csv) std::printf("minutes,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s,error\n");
    // JSON: one object per requested time, in order; a time without a state has null
    // numbers and its error.
    platform::JsonWriter json;
    if (options.json) json.BeginObject().Key("frame").String("TEME").Key("rows").BeginArray();
    bool allGood = true;
    for (double m : minutes) {
        // The cells stay empty when propagation throws. The CSV row then holds six empty fields
        // followed by the error text.
        std::string cells[6];
        std::string error;
        try {
            const auto s = sgp4->FindPosition(m);
            const double values[6] = {s.position.x, s.position.y, s.position.z,
                                      s.velocity.x, s.velocity.y, s.velocity.z};
            // Full prints 17 significant digits, enough for the text to read back as the same
            // double.
            for (int i = 0; i < 6; ++i) cells[i] = cli::Full(values[i]);
        } catch (const std::exception& e) {
            error = e.what();
            allGood = false;
        }
        if (options.json) {
            static const char* const kNames[6] = {"x_km",    "y_km",    "z_km",
                                                  "vx_km_s", "vy_km_s", "vz_km_s"};
            // The numbers go into the JSON as the text Full made, so JSON and CSV show the same
            // digits.
            json.BeginObject().Key("minutes").Number(cli::Full(m));
            for (int i = 0; i < 6; ++i) {
                json.Key(kNames[i]);
                if (error.empty())
                    json.Number(cells[i]);
                else
                    json.Null();
            }
            json.Key("error");
            if (error.empty())
                json.Null();
            else
                json.String(error);
            json.EndObject();
        } else if (options.csv) {
            std::printf("%s,%s,%s,%s,%s,%s,%s,%s\n", cli::Full(m).c_str(), cells[0].c_str(),
                        cells[1].c_str(), cells[2].c_str(), cells[3].c_str(), cells[4].c_str(),
                        cells[5].c_str(), error.c_str());
        } else if (error.empty()) {
            std::printf("%s min  r = (%s, %s, %s) km  v = (%s, %s, %s) km/s\n",
                        cli::Full(m).c_str(), cells[0].c_str(), cells[1].c_str(), cells[2].c_str(),
                        cells[3].c_str(), cells[4].c_str(), cells[5].c_str());
        } else {
            std::printf("%s min  %s\n", cli::Full(m).c_str(), error.c_str());
        }
    }
    // Closes the array and the object opened before the loop. The JSON text is printed once, after
    // every row.
    if (options.json) std::printf("%s\n", json.EndArray().EndObject().Text().c_str());
    // Every requested row is printed; the exit code still tells a script that some failed.
    return allGood ? 0 : 1;
}

const cli::RegisterCommand reg("propagate",
                               "propagate MIN[,MIN...]   TEME state at minutes since epoch "
                               "(exit 1 when a time has no state; also --csv, --json)",
                               &RunPropagate);

} // namespace
