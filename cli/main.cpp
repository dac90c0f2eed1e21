/*
 * Parses the global options, finds the data folders and hands the remaining arguments to a command
 * that registered itself. Each command file defines a namespace-scope RegisterCommand whose
 * constructor stores a usage text and a function in the map that Commands() returns. main handles
 * --version and --help first. It then pulls each global option out of the arguments wherever it
 * stands, sets up the folders, and runs the command named by the first argument left. A UsageError
 * exits with 2, any other exception with 1, and otherwise the command's own return value is the
 * exit code.
 */
#include "cli/Cli.h"
#include "orbit/Zone.h"

#include "buildconfig.h"
#include "netservice/ShippedElements.h"
#include "platform/DataFolder.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "tracking/TrackingState.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>

namespace cli {

namespace {

struct Command {
    const char* usage;
    CommandFn run;
};

// The map is a function-local static, so registrations run by other files' static constructors
// find it built whatever the order of initialization. std::map keeps the names sorted, and that is
// the order --help lists them in.
std::map<std::string, Command>& Commands()
{
    static std::map<std::string, Command> commands;
    return commands;
}

// Takes the running program's path when the platform gives one. Otherwise it uses argv[0] made
// absolute against the current directory. The folder of that path is returned as UTF-8.
std::string ProgramDir(const char* argv0)
{
    auto self = platform::ProgramPath();
    std::error_code ec;
    if (self.empty()) self = std::filesystem::absolute(argv0, ec);
    return platform::PathToUtf8(self.parent_path());
}

// Each message says what is lost: with no home, or a folder that cannot be created, nothing can be
// saved; a failed seed falls back to the shipped copy. None gives an empty string, which main
// never prints because it checks problem first.
std::string DataFolderProblemText(const platform::DataFolders& folders)
{
    switch (folders.problem) {
    case platform::DataFolders::Problem::NoHome:
        return "neither HOME nor XDG_DATA_HOME is set: nothing can be saved";
    case platform::DataFolders::Problem::CannotCreate:
        return "cannot create " + platform::PathToUtf8(folders.problemPath) + ": nothing can be saved";
    case platform::DataFolders::Problem::CannotSeed:
        return "cannot write " + platform::PathToUtf8(folders.problemPath) + ": the shipped copy is used";
    case platform::DataFolders::Problem::None:
        break;
    }
    return {};
}

void PrintUsage(FILE* to)
{
    std::fprintf(
        to, "usage: tiaoqiong-cli [--tle FILE [--catnr N]] [--site LON,LAT[,ALT_KM]] [--site-name TEXT] "
            "[--zone H[:MM]]\n"
            "                     [--csv | --json] [--data DIR] [--target N] [--start TIME] COMMAND ...\n"
            "A global option given twice takes its last value. With --site and no --site-name\n"
            "the site has no name.\n"
            "TIME is local time \"yyyy/M/d H:mm:ss\" (optionally .zzz).\ncommands:\n");
    for (const auto& [name, c] : Commands()) std::fprintf(to, "  %s\n", c.usage);
}

} // namespace

RegisterCommand::RegisterCommand(const char* name, const char* usage, CommandFn fn)
{
    // Registering the same name a second time replaces the first entry's usage text and function.
    Commands()[name] = Command{usage, fn};
}

double ParseNumber(const std::string& text, const char* what)
{
    const auto v = platform::TextToFloat(text);
    if (!v) throw UsageError(std::string("bad number for ") + what + ": \"" + text + "\"");
    return *v;
}

int ParseInteger(const std::string& text, const char* what)
{
    // The accepted range is -2147483647 to 2147483647, so -2147483648 is refused as well, even
    // though an int can hold it.
    const auto v = platform::TextToInt(text);
    if (!v || *v < -2147483647LL || *v > 2147483647LL)
        throw UsageError(std::string("bad integer for ") + what + ": \"" + text + "\"");
    return int(*v);
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part, so a
// caller that counts parts sees every comma.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::optional<std::string> TakeOption(std::vector<std::string>& args, const std::string& name)
{
    // Only the first occurrence is taken, and both the name and its value are removed. A name that
    // is the last argument is a usage error.
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return std::nullopt;
    if (it + 1 == args.end()) throw UsageError(name + " needs a value");
    std::string value = *(it + 1);
    args.erase(it, it + 2);
    return value;
}

// Removes only the first occurrence, so a repeated flag needs repeated calls, as takeFlag in main
// makes.
bool TakeFlag(std::vector<std::string>& args, const std::string& name)
{
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

std::string Full(double value)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

std::filesystem::path DataDir(const GlobalOptions& options)
{
    // userDir is filled by main from the folders it found. While it is empty, the program's own
    // folder serves as the data folder.
    return platform::PathFromUtf8(options.userDir.empty() ? options.programDir : options.userDir);
}

std::filesystem::path ShareDir(const GlobalOptions& options)
{
    return platform::PathFromUtf8(options.shareDir);
}

} // namespace cli

int main(int argc, char** argv)
{
    using namespace cli;
    platform::UseUtf8Console();
    std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
    try {
        GlobalOptions g;
        g.programDir = ProgramDir(argv[0]);
        // --version and --help are checked before any other option is parsed, so they still answer
        // when a bad option stands next to them.
        if (TakeFlag(args, "--version")) {
            std::printf("tiaoqiong-cli %s\n", TQ_VERSION);
            return 0;
        }
        if (TakeFlag(args, "--help") || TakeFlag(args, "-h")) {
            PrintUsage(stdout);
            return 0;
        }
        // A global option given twice counts once, with its last value, as in most programs.
        auto takeLast = [&args](const char* name) {
            std::optional<std::string> last;
            while (auto v = TakeOption(args, name)) last = std::move(v);
            return last;
        };
        auto takeFlag = [&args](const char* name) {
            bool seen = false;
            while (TakeFlag(args, name)) seen = true;
            return seen;
        };
        if (auto v = takeLast("--tle")) g.tleFile = *v;
        if (auto v = takeLast("--catnr")) {
            const int n = ParseInteger(*v, "--catnr");
            if (n < 1 || n > 99999) throw UsageError("--catnr must lie in [1, 99999]");
            g.catnr = unsigned(n);
        }
        if (auto v = takeLast("--site")) {
            const auto parts = SplitCommas(*v);
            if (parts.size() < 2 || parts.size() > 3)
                throw UsageError("--site needs LON,LAT[,ALT_KM]");
            SiteOption s;
            s.lonDeg = ParseNumber(parts[0], "--site longitude");
            s.latDeg = ParseNumber(parts[1], "--site latitude");
            // A missing height is not an error: 0 km is taken and a warning goes to stderr.
            s.altKm = parts.size() == 3 ? ParseNumber(parts[2], "--site height") : 0.0;
            // The height moves transit centre lines by h cot e: say what is taken.
            if (parts.size() == 2)
                std::fprintf(stderr, "tiaoqiong-cli: --site without a height: 0 km above sea "
                                     "level is assumed (LON,LAT,ALT_KM gives it)\n");
            if (s.lonDeg < -180 || s.lonDeg > 180 || s.latDeg < -90 || s.latDeg > 90)
                throw UsageError(
                    "--site longitude must lie in [-180, 180] and latitude in [-90, 90]");
            g.site = s;
        }
        if (auto v = takeLast("--site-name")) {
            // Any byte below 0x20 is refused. Bytes of multibyte UTF-8 are all 0x80 or above, so
            // non-ASCII names pass this check.
            if (std::any_of(v->begin(), v->end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
                throw UsageError("--site-name must not hold control characters");
            g.siteName = platform::CutUtf8AsGbk(*v, 99);
        }
        if (auto v = takeLast("--zone")) {
            g.zoneMinutes = orbit::ParseOffset(*v);
            if (!g.zoneMinutes)
                throw UsageError("bad --zone \"" + *v +
                                 "\": use H or H:MM between -12:00 and 14:00 (e.g. 8, 5:30, -3:30)");
        }
        g.csv = takeFlag("--csv");
        g.json = takeFlag("--json");
        // Both flags are collected before the check, so the conflict is caught whatever order they
        // were given in.
        if (g.csv && g.json) throw UsageError("--csv and --json exclude each other");
        if (auto v = takeLast("--data")) g.dataDir = *v;
        if (auto v = takeLast("--target")) g.target = ParseInteger(*v, "--target");
        if (auto v = takeLast("--start")) g.start = *v;
        // The folders come from the program folder and --data. A problem only prints a warning,
        // and the command still runs.
        const platform::DataFolders folders = platform::FindDataFolders(
            platform::PathFromUtf8(g.programDir), platform::PathFromUtf8(g.dataDir));
        if (folders.problem != platform::DataFolders::Problem::None)
            std::fprintf(stderr, "tiaoqiong-cli: warning: %s\n",
                         DataFolderProblemText(folders).c_str());
        platform::RemoveStaleTemporaries(folders);
        // After an upgrade the user's elements take the newer sets and new targets shipped.
        if (folders.problem == platform::DataFolders::Problem::None)
            netservice::TakeNewerShippedElements(folders.user / "kjz.dat",
                                                 folders.shipped / "kjz.dat",
                                                 &tracking::TryLoadTarget);
        // userDir and shareDir are set only here, after the folders are found, so DataDir and
        // ShareDir return the found folders only once this has run.
        g.userDir = platform::PathToUtf8(folders.user);
        g.shareDir = platform::PathToUtf8(folders.shipped);
        // With no command left, the usage text goes to stderr and the exit code is 2, the same as
        // a usage error.
        if (args.empty()) {
            PrintUsage(stderr);
            return 2;
        }
        const std::string name = args.front();
        args.erase(args.begin());
        const auto it = Commands().find(name);
        if (it == Commands().end())
            throw UsageError("unknown command \"" + name + "\" (see --help)");
        // The command receives only the arguments left after every global option and the command
        // name were taken out.
        return it->second.run(g, args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tiaoqiong-cli: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tiaoqiong-cli: %s\n", e.what());
        return 1;
    }
}
