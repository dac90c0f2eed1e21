// update [--url TEMPLATE] [--ca-file FILE] [--force]: fresh element sets for every target of
// kjz.dat from the public source. import FILE: the same from an element file. One line per
// target; scripts read these lines, so their form stays as it is.
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/Tracking.h"
#include "netservice/ElementSets.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/TrackingState.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An unreadable kjz.dat is a usage error, so neither update nor import goes on without the target
// list.
std::vector<std::string> ReadElementFile(const std::filesystem::path& file)
{
    const auto lines = platform::ReadLines(file, true);
    if (!lines) throw cli::UsageError("cannot read " + platform::PathToUtf8(file));
    return *lines;
}

// The rows as JSON, headed by the query as the lists have it: the site and zone, the request's
// time and the elements of the chosen target as they stand after the update.
void PrintJson(const cli::GlobalOptions& options, const char* command,
               const std::vector<netservice::TargetUpdate>& updates)
{
    using K = cli::FieldKind;
    cli::Table table;
    table.fields = {{"name", K::Text},
                    {"catnr", K::Number},
                    {"old_epoch", K::Time},
                    {"new_epoch", K::Time},
                    {"result", K::Text}};
    // The epochs are UTC, so the table carries no offset column.
    table.offsetColumn = false; // the epochs are UTC
    tracking::TrackingState state;
    // Only the site is prepared, for the zone that the result texts and the query header use.
    cli::PrepareSite(options, state, false);
    for (const auto& t : updates)
        table.rows.push_back({{t.name},
                              {std::to_string(t.catnr)},
                              {t.oldEpoch},
                              {t.newEpoch},
                              {netservice::ResultText(t, state.zone)}});
    // The query's time is the current UTC time, since an update has no start time of its own.
    cli::PrintTable(options, table, cli::QueryOf(command, state, netservice::UtcNow()));
}

// Plain and CSV lines use --zone when it is given, and the host zone otherwise, without reading
// the site. JSON uses the prepared site's zone instead.
void PrintLines(const cli::GlobalOptions& options,
                const std::vector<netservice::TargetUpdate>& updates)
{
    const orbit::Zone zone =
        options.zoneMinutes ? orbit::Zone::Fixed(*options.zoneMinutes) : orbit::Zone::Host();
    if (options.csv) std::printf("name,catnr,old_epoch,new_epoch,result\n");
    for (const auto& t : updates) {
        // Names come from kjz.dat and reasons may quote a reply: neither reaches the
        // terminal raw.
        const std::string name = platform::TerminalSafe(t.name);
        const std::string result = platform::TerminalSafe(netservice::ResultText(t, zone));
        if (options.csv)
            std::printf("%s\n", cli::CsvLine(
                                    {name, std::to_string(t.catnr), t.oldEpoch, t.newEpoch, result})
                                    .c_str());
        else
            std::printf("%s %u %s -> %s %s\n", name.c_str(), t.catnr,
                        t.oldEpoch.empty() ? "-" : t.oldEpoch.c_str(),
                        t.newEpoch.empty() ? "-" : t.newEpoch.c_str(), result.c_str());
    }
}

// Saving runs before printing. The callback tells SaveUpdatedElements whether a set loads as a
// target: it returns 1 when cli::LoadsAsTarget accepts the lines and -35 when it does not.
int Report(const cli::GlobalOptions& options, const char* command,
           const std::filesystem::path& elementFile, const std::vector<std::string>& list,
           std::vector<netservice::TargetUpdate> updates)
{
    const auto saved = netservice::SaveUpdatedElements(
        list, updates,
        [](const std::vector<std::string>& l, int k) { return cli::LoadsAsTarget(l, k) ? 1 : -35; },
        elementFile);
    if (options.json)
        PrintJson(options, command, updates);
    else
        PrintLines(options, updates);
    // A failed write matters only when something changed. Exit code 1 then replaces the updates'
    // own exit code.
    if (saved.changed && !saved.saved) {
        std::fprintf(stderr, "tiaoqiong-cli: cannot write %s\n", platform::PathToUtf8(elementFile).c_str());
        return 1;
    }
    return netservice::UpdateExitCode(updates);
}

int RunUpdate(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    netservice::UpdateOptions update;
    if (auto v = cli::TakeOption(args, "--url")) {
        // rfind from position 0 tests only the prefix, so any other scheme is refused, and so is a
        // bare host name.
        if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
            throw cli::UsageError("--url must start with http:// or https://");
        update.urlTemplate = *v;
    }
    if (auto v = cli::TakeOption(args, "--ca-file")) {
        // The CA file must already exist as a regular file, so a wrong path fails before any
        // network request.
        if (!std::filesystem::is_regular_file(platform::PathFromUtf8(*v)))
            throw cli::UsageError("cannot read CA certificate \"" + *v + "\"");
        update.caFile = *v;
    }
    update.force = cli::TakeFlag(args, "--force");
    if (!args.empty())
        throw cli::UsageError("update: unexpected argument \"" + args.front() + "\"");

    const std::filesystem::path folder = cli::DataDir(options);
    const auto elementFile = folder / "kjz.dat";
    const auto list = ReadElementFile(elementFile);
    auto updates = netservice::FetchPublicElements(list, folder, update, netservice::UtcNow());
    return Report(options, "update", elementFile, list, std::move(updates));
}

int RunImport(const cli::GlobalOptions& options, const std::vector<std::string>& args)
{
    // Exactly one FILE is accepted. It is read up to kMaxElementFile bytes, and a larger file is
    // refused as too large rather than cut short.
    if (args.size() != 1) throw cli::UsageError("import needs one FILE");
    const auto file =
        platform::ReadFileBytesUpTo(platform::PathFromUtf8(args[0]), netservice::kMaxElementFile);
    if (file.status == platform::LimitedRead::Status::TooLarge)
        throw cli::UsageError("element file \"" + args[0] + "\" is too large");
    if (file.status != platform::LimitedRead::Status::Read)
        throw cli::UsageError("cannot read element file \"" + args[0] + "\"");

    const auto elementFile = cli::DataDir(options) / "kjz.dat";
    const auto list = ReadElementFile(elementFile);
    auto updates = netservice::ImportElements(list, file.bytes);
    // Finding no matching set only brings a warning. Report still runs with the empty list, and
    // the exit code comes from UpdateExitCode.
    if (updates.empty())
        std::fprintf(stderr, "tiaoqiong-cli: \"%s\" holds no set of a target in kjz.dat\n",
                     platform::TerminalSafe(args[0]).c_str());
    return Report(options, "import", elementFile, list, std::move(updates));
}

const cli::RegisterCommand regUpdate("update", "update [--url TEMPLATE] [--ca-file FILE] [--force]",
                                     &RunUpdate);
const cli::RegisterCommand regImport("import", "import FILE", &RunImport);

} // namespace
