// picture --out FILE [--list passes|sun|moon|nearby-sun|nearby-moon --row N] [--at TIME] [--all]:
// the picture that "保存预报图" writes for that row of that list, or the real-time chart.
#include "charts/ChartState.h"
#include "charts/ForecastPicture.h"
#include "charts/StarData.h"
#include "cli/Output.h"
#include "cli/Tracking.h"
#include "netservice/ElementSets.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Jpeg.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/TransitSearch.h"

#include <cstdio>

namespace {

// None means no list was asked for, and then the real-time chart is drawn.
enum class ListChoice { None, Passes, Sun, Moon, NearbySun, NearbyMoon };

// Any other text, an empty one included, is a usage error, so a mistyped list never falls back to
// the real-time chart.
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

// Failure is a usage error, which main turns into exit code 2, so a bad --at never becomes a zero
// time.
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
    cli::RefuseTableOptions(options, "picture");
    std::vector<std::string> args = argsIn;
    const auto out = cli::TakeOption(args, "--out");
    const auto listText = cli::TakeOption(args, "--list");
    const auto rowText = cli::TakeOption(args, "--row");
    const auto atText = cli::TakeOption(args, "--at");
    const bool allPasses = cli::TakeFlag(args, "--all");
    if (!args.empty()) throw cli::UsageError("picture: unexpected argument \"" + args[0] + "\"");
    if (!out) throw cli::UsageError("picture needs --out FILE");
    // --list and --row must come together: a list without a row and a row without a list are both
    // refused. row therefore stays 0 only in the real-time case.
    const ListChoice choice = listText ? ParseList(*listText) : ListChoice::None;
    if (choice != ListChoice::None && !rowText)
        throw cli::UsageError("--list needs --row N (counted from 1)");
    if (choice == ListChoice::None && rowText) throw cli::UsageError("--row needs --list");
    // The row is only parsed here. Its range is checked after the search, once the length of the
    // list is known.
    const int row = rowText ? cli::ParseInteger(*rowText, "--row") : 0;
    const bool hasAt = atText.has_value();
    const double atValue = hasAt ? ParseTime(*atText, "--at") : 0.0;

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);

    charts::StarCatalog catalog;
    // A missing star catalog only brings a warning: the chart is still drawn, without stars.
    if (!charts::LoadStarCatalog(tracking::DataFile(state, "xs.dat"), catalog))
        std::fprintf(stderr, "tiaoqiong-cli: cannot read xs.dat: the chart has no stars\n");
    charts::SkyChart sky =
        charts::BuildSkyChart(tracking::DataFile(state, "xzcn.dat"), tracking::DataFile(state, "zx.dat"), catalog);
    const platform::Bitmap32 about = charts::MakeAboutPicture();

    charts::ChartState chart(state, sky);
    const auto names = tracking::TargetNames(state.elementList);
    // The target name is set only when currentTarget indexes a non-empty name. Otherwise
    // targetName keeps the value it was constructed with.
    if (state.currentTarget >= 0 && size_t(state.currentTarget) < names.size() &&
        !names[size_t(state.currentTarget)].empty())
        chart.targetName = names[size_t(state.currentTarget)];
    chart.elementDateText = platform::DateToText(state.elementDate);
    chart.aboutPicture = &about;
    chart.catalog = &catalog;

    // chart holds the addresses of about, catalog and lists. All three are locals of this function
    // and stay alive until the picture has been drawn and saved.
    predict::EventLists lists;
    chart.events = &lists;
    double shownTime = 0;
    if (choice == ListChoice::None) {
        // In real time, --at wins. Otherwise the current UTC time is converted to the chart's
        // local time.
        shownTime = hasAt ? atValue : chart.Local(netservice::UtcNow());
        chart.now = shownTime; // the chart stands for that moment
        chart.viewMode = charts::kRealTime;
    } else {
        auto c = predict::ContextOf(state);
        const orbit::DateTime start = cli::StartTime(options, state);
        predict::NoProgress progress;
        predict::CentreLine line;
        switch (choice) {
        case ListChoice::Passes:
            // As in the passes command, --all lists invisible passes as well.
            lists.passes = predict::PassSearch(c, start, predict::kSearchDays,
                                               allPasses ? false : state.onlyVisible);
            chart.listKind = charts::ListKind::Passes;
            chart.viewMode = charts::kForecastReplay;
            break;
        case ListChoice::Sun:
        case ListChoice::Moon: {
            const bool sun = choice == ListChoice::Sun;
            lists.transits = predict::TransitSearch(
                c, sun ? predict::TransitBody::Sun : predict::TransitBody::Moon, start,
                predict::kSearchDays);
            chart.listKind = sun ? charts::ListKind::Solar : charts::ListKind::Lunar;
            chart.viewMode = sun ? charts::kSolarReplay : charts::kLunarReplay;
            break;
        }
        // The default case covers NearbySun and NearbyMoon, since None never reaches this switch.
        // Nearby rows are replayed in the forecast view, while listKind still says Solar or Lunar.
        default: {
            const bool sun = choice == ListChoice::NearbySun;
            lists.nearby = predict::NearbyTransits(
                c, sun ? predict::TransitBody::Sun : predict::TransitBody::Moon, start,
                predict::kSearchDays, predict::kNearbyRadiusKm, line, progress);
            chart.listKind = sun ? charts::ListKind::Solar : charts::ListKind::Lunar;
            chart.viewMode = charts::kForecastReplay;
            break;
        }
        }
        predict::AddChaserNumbers(c, lists);
        // The count comes from the list the chosen kind filled: passes for Passes, nearby when the
        // chart says its list is a nearby one, transits otherwise. For example, --list moon --row
        // 3 on a list of 2 transits fails with "no row 3: the list has 2 rows".
        const size_t count = chart.listKind == charts::ListKind::Passes ? lists.passes.size()
                             : chart.NearbyList()                        ? lists.nearby.size()
                                                                         : lists.transits.size();
        if (row < 1 || size_t(row) > count)
            throw cli::UsageError("no row " + std::to_string(row) + ": the list has " +
                                  std::to_string(count) + " rows");
        // selectedRow counts from 0, while --row counts from 1.
        chart.selectedRow = row - 1;
        // The moment the window shows first when the row is chosen.
        orbit::DateTime first;
        // A visible pass starts at its shown start and any other pass at its rise; a nearby
        // crossing starts at its replay start; a transit starts at its start.
        if (const predict::PassEvent* p = chart.PassRow(row - 1))
            first = p->visible ? p->shownStart : p->rise;
        else if (const predict::NearbyCrossing* n = chart.NearbyRow(row - 1))
            first = n->ReplayStart();
        else
            first = chart.TransitRow(row - 1)->start;
        // --at also overrides this first moment, so the picture can show any time while the row
        // stays selected.
        shownTime = hasAt ? atValue : chart.Local(first);
    }

    platform::Bitmap32 shown(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(shown);
    charts::DrawPictureArea(canvas, shownTime, chart, true);
    platform::Bitmap32 doubleSize;
    std::string error;
    // On failure the error text goes to stderr and the exit code is 1, not the usage code 2.
    if (!charts::SavePicture(chart, shown, doubleSize, platform::PathFromUtf8(*out), &error)) {
        std::fprintf(stderr, "tiaoqiong-cli: 保存文件失败: %s\n", error.c_str());
        return 1;
    }
    // On success stdout carries only the suggested file name, which a script can read; the picture
    // itself is written to --out.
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
