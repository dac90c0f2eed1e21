// The command-line program's command table and shared option handling.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

struct SiteOption {
    double lonDeg = 0, latDeg = 0, altKm = 0;
};

struct GlobalOptions {
    std::string tleFile;                 // --tle FILE
    std::optional<unsigned> catnr;       // --catnr N: the set of --tle FILE to use
    std::optional<SiteOption> site;      // --site LON,LAT[,ALT_KM]
    std::optional<std::string> siteName; // --site-name TEXT (at most 99 GBK bytes)
    std::optional<int> zoneMinutes;      // --zone H or H:MM, minutes east of UTC
    bool csv = false;                    // --csv
    bool json = false; // --json: lists as one JSON object
    std::string dataDir;                 // --data DIR (default: the program's folder)
    std::optional<int> target;           // --target N
    std::string start;                   // --start TIME (local)
    std::string programDir;              // folder of the running executable
    std::string userDir;  // where files are written: --data, beside the program or the user's
    std::string shareDir; // the shipped read-only files
};

// Bad options, numbers or files: main prints "tiaoqiong-cli: <what>" and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using CommandFn = int (*)(const GlobalOptions&, const std::vector<std::string>& args);

struct RegisterCommand {
    RegisterCommand(const char* name, const char* usage, CommandFn fn);
};

double ParseNumber(const std::string& text, const char* what);
int ParseInteger(const std::string& text, const char* what);
// Splits "a,b,c" into its parts.
std::vector<std::string> SplitCommas(const std::string& text);
// Takes "--name VALUE" out of args; nullopt when absent, UsageError when the value is missing.
std::optional<std::string> TakeOption(std::vector<std::string>& args, const std::string& name);
bool TakeFlag(std::vector<std::string>& args, const std::string& name);
// %.17g: enough digits to give back the double exactly.
std::string Full(double value);
// The folder the program writes to (its files' lookup order: platform/DataFolder.h), and
// the one of the shipped read-only files. Paths, never plain text: on Windows a path made
// from a std::string would read it in the ANSI code page.
std::filesystem::path DataDir(const GlobalOptions& options);
std::filesystem::path ShareDir(const GlobalOptions& options);

} // namespace cli
