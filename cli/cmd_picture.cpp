// picture --out FILE [--list passes|sun|moon|nearby-sun|nearby-moon --row N] [--at TIME] [--all]:
// the picture that "保存预报图" writes for that row of that list, or the real-time chart.
#include "charts/ChartState.h"
#include "charts/ForecastPicture.h"
#include "charts/StarData.h"
#include "cli/Tracking.h"
#include "platform/FrameworkDate.h"
#include "platform/Jpeg.h"
#include "platform/Text.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/TransitSearch.h"

#include <cstdio>

namespace {

enum class ListChoice { None, Passes, Sun, Moon, NearbySun, NearbyMoon };

ListChoice ParseList(const std::string& text)
{
    if (text == "passes") return ListChoice::Passes;
    if (text == "sun") return ListChoice::Sun;
    if (text == "moon") return ListChoice::Moon;
    if (text == "nearby-sun") return ListChoice::NearbySun;
    if (text == "nearby-moon") return ListChoice::NearbyMoon;
    throw cli::UsageError("--list \"" + text +
                          "\" is not passes, sun, moon, nearby-sun or nearby-moon");
}

double ParseTime(const std::string& text, const char* what)
{
    const auto v = platform::TextToDateTime(text);
    if (!v)
        throw cli::UsageError(std::string("bad time for ") + what + ": \"" + text +
                              "\" (use yyyy/M/d H:mm:ss)");
    return *v;
}

int RunPicture(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto out = cli::TakeOption(args, "--out");
    const auto listText = cli::TakeOption(args, "--list");
    const auto rowText = cli::TakeOption(args, "--row");
    const auto atText = cli::TakeOption(args, "--at");
    const bool allPasses = cli::TakeFlag(args, "--all");
    if (!args.empty()) throw cli::UsageError("picture: unexpected argument \"" + args[0] + "\"");
    if (!out) throw cli::UsageError("picture needs --out FILE");
    const ListChoice choice = listText ? ParseList(*listText) : ListChoice::None;
    if (choice != ListChoice::None && !rowText)
        throw cli::UsageError("--list needs --row N (counted from 1)");
    if (choice == ListChoice::None && rowText) throw cli::UsageError("--row needs --list");
    const int row = rowText ? cli::ParseInteger(*rowText, "--row") : 0;
    const bool hasAt = atText.has_value();
    const double atValue = hasAt ? ParseTime(*atText, "--at") : 0.0;

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);

    charts::StarCatalog catalog;
    if (!charts::LoadStarCatalog(tracking::DataFile(state, "xs.dat"), catalog))
        std::fprintf(stderr, "tiaoqiong-cli: cannot read xs.dat: the chart has no stars\n");
    charts::SkyChart sky =
        charts::BuildSkyChart(tracking::DataFile(state, "xzcn.dat"), tracking::DataFile(state, "zx.dat"), catalog);
    const platform::Bitmap32 about = charts::MakeAboutPicture();

    charts::ChartState chart(state, sky);
    const auto names = tracking::TargetNames(state.elementList);
    if (state.currentTarget >= 0 && size_t(state.currentTarget) < names.size() &&
        !names[size_t(state.currentTarget)].empty())
        chart.targetName = names[size_t(state.currentTarget)];
    chart.elementDateText = platform::DateToText(state.elementDate);
    chart.aboutPicture = &about;
    chart.catalog = &catalog;

    predict::EventList list;
    chart.events = &list;
    double shownTime = 0;
    if (choice == ListChoice::None) {
        shownTime = hasAt ? atValue : platform::Now();
        chart.now = shownTime; // the chart stands for that moment
        chart.viewMode = charts::kRealTime;
    } else {
        auto c = predict::ContextOf(state);
        const double start = cli::StartTime(options);
        predict::NoProgress progress;
        predict::CentreLine line;
        switch (choice) {
        case ListChoice::Passes:
            predict::PassSearch(c, start, list, allPasses ? false : state.onlyVisible);
            chart.listKind = charts::ListKind::Passes;
            chart.viewMode = charts::kForecastReplay;
            break;
        case ListChoice::Sun:
        case ListChoice::Moon: {
            const bool sun = choice == ListChoice::Sun;
            predict::TransitSearch(c, sun ? predict::TransitBody::Sun : predict::TransitBody::Moon,
                                   start, list);
            chart.listKind = sun ? charts::ListKind::Solar : charts::ListKind::Lunar;
            chart.viewMode = sun ? charts::kSolarReplay : charts::kLunarReplay;
            break;
        }
        default: {
            const bool sun = choice == ListChoice::NearbySun;
            predict::NearbyTransits(c, sun ? predict::TransitBody::Sun : predict::TransitBody::Moon,
                                    start, predict::kSearchDays, predict::kNearbyRadiusKm, line,
                                    list, progress);
            chart.listKind = sun ? charts::ListKind::Solar : charts::ListKind::Lunar;
            chart.viewMode = charts::kForecastReplay;
            break;
        }
        }
        if (row < 1 || row > list.count)
            throw cli::UsageError("no row " + std::to_string(row) + ": the list has " +
                                  std::to_string(list.count) + " rows");
        chart.selectedRow = row - 1;
        const predict::EventRecord& r = list.records[size_t(row - 1)];
        if (chart.viewMode == charts::kForecastReplay)
            shownTime = hasAt                                  ? atValue
                        : chart.NearbyList() || !r.visibleFlag ? r.riseTime
                                                               : r.startTime;
        else
            shownTime = chart.replayTime = hasAt ? atValue : r.startTime;
    }

    platform::Bitmap32 shown(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(shown);
    charts::DrawPictureArea(canvas, shownTime, chart, true);
    platform::Bitmap32 doubleSize;
    std::string error;
    if (!charts::SavePicture(chart, shown, doubleSize, *out, &error)) {
        std::fprintf(stderr, "tiaoqiong-cli: 保存文件失败: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", charts::SuggestedFileName(chart).c_str());
    return 0;
}

const cli::RegisterCommand reg("picture",
                               "picture --out FILE [--list passes|sun|moon|nearby-sun|nearby-moon "
                               "--row N] [--at TIME] [--all]   the picture "
                               "saving writes for row N (from 1) of that list, or the real-time "
                               "chart at TIME; --all lists invisible passes too",
                               &RunPicture);

} // namespace
