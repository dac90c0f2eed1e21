// download [--host H] [--port P]: fetch the element list from the data server, check it,
// make it the data folder's kjz.dat and print the status line the window would show.
#include "cli/Cli.h"
#include "cli/Output.h"
#include "netservice/ElementDownload.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/Settings.h"
#include "tracking/Startup.h"
#include "tracking/TrackingState.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint16_t ParsePort(std::vector<std::string>& args)
{
    const auto text = cli::TakeOption(args, "--port");
    if (!text) return 80;
    const int port = cli::ParseInteger(*text, "--port");
    if (port < 1 || port > 65535) throw cli::UsageError("--port must lie in [1, 65535]");
    return uint16_t(port);
}

int RunDownload(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto hostOption = cli::TakeOption(args, "--host");
    const uint16_t port = ParsePort(args);
    if (!args.empty())
        throw cli::UsageError("download: unexpected argument \"" + args.front() + "\"");
    cli::RefuseTableOptions(options, "download");

    tracking::TrackingState state;
    state.appFolder = cli::DataDir(options);
    state.shareFolder = cli::ShareDir(options);
    // The current elements give the age for the no-network text. A missing or broken kjz.dat
    // is no obstacle: the download is how it gets repaired. set.dat is read in every case,
    // so that saving it afterwards keeps the user's settings; a folder without one gets none.
    const auto startup = tracking::LoadStartupState(state, false);
    const bool hasSettings = startup.outcome == tracking::StartupOutcome::Ready
                                 ? std::filesystem::exists(state.appFolder / "set.dat")
                                 : tracking::LoadSettings(state);
    if (options.zoneMinutes) state.zone = orbit::Zone::Fixed(*options.zoneMinutes);

    const std::string host = hostOption.value_or(state.dataHost);
    if (host.empty())
        throw cli::UsageError("this build has no data server (TQ_DATA_HOST): use --host H, or "
                              "update for the public element source");
    const std::string requestLine =
        hostOption ? netservice::DefaultRequestLine(host) : state.requestLine;
    const int selected = options.target.value_or(state.currentTarget);

    std::printf("%s\n", netservice::DownloadBusyText().text.c_str());
    const auto fetched = netservice::FetchElementList(host, port, requestLine);
    int result = fetched.code;
    bool saveFailed = false;
    netservice::ApplyOutcome applied;
    if (result == netservice::download::kOk) {
        applied = netservice::ApplyElementList(
            fetched.lines, selected,
            [&state](const std::vector<std::string>& list, int k) {
                return tracking::LoadTarget(state, list, k);
            },
            state.appFolder / "kjz.dat", &tracking::TryLoadTarget);
        result = applied.result;
        if (result == netservice::download::kOk) {
            state.elementList = applied.list;
            state.currentTarget = applied.index;
            saveFailed = !applied.saved;
            if (hasSettings) tracking::SaveSettings(state);
        }
    }
    const int today = platform::DayNumber(platform::Now());
    const auto status =
        netservice::DownloadOutcomeText(result, state.elementDate, today, saveFailed);
    std::printf("%s\n", status.text.c_str());
    // The problem names a record of the server's list: filtered like every printed name.
    if (!applied.problem.empty())
        std::printf("%s\n", platform::TerminalSafe(applied.problem).c_str());
    if (!applied.kept.empty()) {
        std::printf("kept (missing from the list):");
        for (const auto& name : applied.kept)
            std::printf(" %s", platform::TerminalSafe(name).c_str());
        std::printf("\n");
    }
    if (result != netservice::download::kOk) return 1;
    std::printf("targets:");
    for (size_t i = 0; i < applied.names.size(); ++i)
        std::printf(" %s%s", platform::TerminalSafe(applied.names[i]).c_str(),
                    int(i) == applied.index ? " (selected)" : "");
    std::printf("\nelement date: %s\n", platform::DateToText(state.elementDate).c_str());
    return saveFailed ? 1 : 0;
}

const cli::RegisterCommand reg("download", "download [--host H] [--port P]", &RunDownload);

} // namespace
