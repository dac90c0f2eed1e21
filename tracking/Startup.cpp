/*
 * Runs start-up before any window exists: it takes the host zone, reads the element file and its
 * first record, checks the cached notice's gate, checks the data files and then applies set.dat.
 * Each failing step fills the StartupResult and returns at once, so no later step runs.
 */
#include "tracking/Startup.h"

#include "buildconfig.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/Settings.h"

namespace tracking {

namespace {

// Where to get the program again; a build without a web address names no site.
std::string ReinstallAdvice()
{
    const std::string web = TQ_WEB_ADDRESS;
    // With an empty TQ_WEB_ADDRESS, both messages end in the short advice, with no address or
    // contact line.
    if (web.empty()) return "请重新下载安装软件";
    return "请重新下载安装软件 " + web + " 如还不能解决请联系网站上客服";
}

} // namespace

std::string FileMissingMessage()
{
    return "文件丢失," + ReinstallAdvice();
}

std::string ElementsUnreadableMessage()
{
    return "读取轨道数据失败," + ReinstallAdvice();
}

CachedNotice ReadCachedNotice(const std::filesystem::path& file)
{
    CachedNotice n;
    const auto lines = platform::ReadLines(file, true);
    // Fewer than three lines, or a non-integer in the first two, leave the notice at its defaults;
    // gate 0 never blocks start-up.
    if (!lines || lines->size() < 3) return n;
    const auto latest = platform::TextToInt((*lines)[0]);
    const auto gate = platform::TextToInt((*lines)[1]);
    if (!latest || !gate) return n;
    n.latestVersion = int(*latest);
    n.gate = int(*gate);
    n.text = (*lines)[2];
    return n;
}

StartupResult LoadStartupState(TrackingState& state, bool checkDataFiles)
{
    StartupResult r;
    state.elementSource.clear();
    // The zone is taken before the first target is loaded: the element date is a local
    // calendar day and must not be computed with the default offset.
    state.zone = orbit::Zone::Host();
    const auto lines = platform::ReadLines(DataFile(state, "kjz.dat"), true);
    if (!lines) {
        r.outcome = StartupOutcome::FileMissing;
        r.message = FileMissingMessage();
        r.missingFile = "kjz.dat";
        return r;
    }
    state.elementList = *lines;
    if (LoadTarget(state, state.elementList, 0) <= 0) {
        r.outcome = StartupOutcome::ElementsUnreadable;
        r.message = ElementsUnreadableMessage();
        return r;
    }
    state.currentTarget = 0;
    // City and tag are cleared so they come only from set.dat, which sets them only when it has 11
    // or more lines.
    state.dataTag.clear();
    state.siteCity.clear();

    r.notice = ReadCachedNotice(state.appFolder / "sj.dat");
    // A gate equal to programVersion already blocks; the notice is returned so the upgrade dialog
    // can show its text.
    if (r.notice.gate >= programVersion) {
        r.outcome = StartupOutcome::MustUpgrade;
        return r;
    }
    if (checkDataFiles) {
        for (const char* name : {"set.dat", "e.jpg", "xs.dat", "xzcn.dat", "zx.dat"}) {
            std::error_code ec;
            if (!std::filesystem::exists(DataFile(state, name), ec)) {
                r.outcome = StartupOutcome::FileMissing;
                r.message = FileMissingMessage();
                r.missingFile = name;
                return r;
            }
        }
    }
    // The result is ignored: without set.dat the site and switches keep their defaults.
    LoadSettings(state);
    return r;
}

} // namespace tracking
