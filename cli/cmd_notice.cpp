// notice [--host H] [--port P] [--modulus HEX]: fetch the upgrade notice, verify its signed
// blocks and print what the window would do with them. Writes nothing.
#include "buildconfig.h"
#include "cli/Cli.h"
#include "cli/Output.h"
#include "netservice/UpgradeNotice.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/Settings.h"
#include "tracking/TrackingState.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One fetch feeds two separate decisions. Block 1 checks the upgrade notice against the version
// cached in sj.dat. Blocks 2-3 check the server fields against the settings in set.dat. Both
// decisions are only printed.
int RunNotice(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    cli::RefuseTableOptions(options, "notice");
    std::vector<std::string> args = argsIn;
    const auto hostOption = cli::TakeOption(args, "--host");
    const auto portText = cli::TakeOption(args, "--port");
    // The built-in key is the default. An empty key only draws a warning, and the decisions below
    // still run.
    const std::string modulus = cli::TakeOption(args, "--modulus").value_or(TQ_NOTICE_MODULUS);
    if (!args.empty())
        throw cli::UsageError("notice: unexpected argument \"" + args.front() + "\"");
    // Port 80 unless --port gives a value in [1, 65535].
    uint16_t port = 80;
    if (portText) {
        const int p = cli::ParseInteger(*portText, "--port");
        if (p < 1 || p > 65535) throw cli::UsageError("--port must lie in [1, 65535]");
        port = uint16_t(p);
    }
    if (modulus.empty())
        std::fprintf(stderr, "tiaoqiong-cli: no notice key is built in and --modulus is not given: "
                             "nothing can verify\n");

    tracking::TrackingState state;
    state.appFolder = cli::DataDir(options);
    state.shareFolder = cli::ShareDir(options);
    // Settings supply the data host, request line, data tag and automatic-update flag that the
    // server-block decision compares against.
    tracking::LoadSettings(state);
    const std::string host = hostOption.value_or(state.dataHost);

    const auto fetched = netservice::FetchNotice(host, port);
    // Only code 1 counts as a reply; any other code is printed and gives exit 1.
    if (fetched.code != 1) {
        std::printf("no reply from %s:%u (code %d); the window tries again at the next recompute\n",
                    host.c_str(), unsigned(port), fetched.code);
        return 1;
    }

    // The cached latest version lets the decision tell whether this notice was already dismissed.
    const auto cached = netservice::ReadCachedLatest(state.appFolder / "sj.dat");
    const auto d = netservice::DecideUpgradeNotice(fetched.buffer, modulus, cached, host);
    if (!d.accepted) {
        std::printf("block 1: no valid notice for this version; nothing shown, sj.dat unchanged\n");
    } else {
        // Texts from the server reach the terminal only with their control characters escaped.
        const std::string latest = platform::TerminalSafe(d.latestText);
        std::printf("block 1: 当前版本号：%s  最新版本号：%s\n升级内容：%s\n",
                    d.currentVersionText.c_str(), latest.c_str(),
                    platform::TerminalSafe(d.noticeText).c_str());
        std::printf(
            "  %s\n",
            d.forced
                ? "forced: 版本太老必须升级否则软件无法使用; the window closes after the dialog"
                : "plain notice");
        // The number saved is forcedUpTo only for a forced notice, and 0 otherwise.
        std::printf("  sj.dat would hold: %s / %d\n", latest.c_str(),
                    d.forced ? d.forcedUpTo : 0);
        std::printf("  %s\n", d.showDialog ? ("dialog shown; upgrade page " +
                                            platform::TerminalSafe(d.upgradePage))
                                               .c_str()
                                           : "dialog not shown: this version was dismissed before");
    }

    // The server block is judged even when block 1 was rejected, since the two are independent.
    const auto s =
        netservice::DecideServerBlock(fetched.buffer, modulus, state.dataHost, state.requestLine,
                                      state.dataTag, state.autoUpdate, true);
    if (!s.accepted) {
        std::printf("blocks 2-3: no valid server fields\n");
    } else if (!s.changed) {
        std::printf("blocks 2-3: server fields unchanged\n");
    } else {
        std::printf(
            "blocks 2-3: server fields changed; data tag \"%s\" would be saved to set.dat%s\n",
            platform::TerminalSafe(s.newDataTag).c_str(),
            s.startDownload ? "; an element download would start (automatic update is on)" : "");
    }
    // Exit 0 when either block verified, 1 only when neither did.
    return d.accepted || s.accepted ? 0 : 1;
}

const cli::RegisterCommand reg("notice", "notice [--host H] [--port P] [--modulus HEX]",
                               &RunNotice);

} // namespace
