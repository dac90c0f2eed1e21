// HTML pages that draw the traced transit centre line on a map, so that the user can pick
// an observation point on it. Two kinds of page, each in one of two forms:
// - the crossing page (one crossing of a nearby list) and the overview page (every traced
//   point of a search);
// - by default a self-contained Leaflet page over WGS-84 web tiles (LeafletPage.h); with a
//   provider key configured, the provider's page: Baidu's WebGL map for a crossing, which
//   converts the WGS-84 points into its own datum and keeps the offset per point, so a
//   clicked point can be given back in WGS-84 ("lng,latFZ(dlng,dlat)", offsets times
//   10000), and Tianditu's map for the overview.
// Pages are UTF-8; every Chinese character of the fixed texts is written as a numeric
// character reference, so the page survives any re-encoding on the way to a phone.
#pragma once

#include "orbit/Zone.h"
#include "predict/CentreLine.h"
#include "predict/Events.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mappages {

enum class TransitKind : int { Lunar = 0, Solar = 1 };

// The observation site, degrees (east and north positive), and the zone the pages write
// the traced points' times in.
struct MapSite {
    double longitude = 0;
    double latitude = 0;
    orbit::Zone zone;
};

// Any web-mercator tile source in WGS-84 ("{z}", "{x}", "{y}" in the template).
struct TileSource {
    std::string urlTemplate;
    std::string attribution; // HTML, shown in the map's corner
};

// Half-widths in km of the bands drawn along a crossing's line; 0 draws no band.
struct PathBands {
    double pathHalfWidthKm = 0;        // ground from which the transit is seen at all
    double uncertaintyHalfWidthKm = 0; // how far the line itself may lie off
    // The element set's age at the crossing and the model's bound on its time, for the
    // notice (unknown: the notice says it in general words).
    double ageDays = predict::kUnknown;
    double timeUncertaintyS = predict::kUnknown;
};

// A crossing's bands from its numbers: half the strip's width and the line's uncertainty,
// to 0.1 km as the legend shows them; an unknown number draws no band.
PathBands BandsOf(const predict::ChaserBounds& numbers);

struct PageSettings {
    MapSite site;
    TransitKind kind = TransitKind::Solar;
    std::string webAddress;     // product web address in the texts
    std::string crossingMapKey; // empty: crossing pages over Leaflet
    std::string overviewMapKey; // empty: overview pages over Leaflet
    TileSource tiles;
};

enum class PageResult {
    Written,
    NothingWritten, // too few points, or no crossing at the time: not an error
    SaveFailed,     // the caller shows kSaveFailedMessage
};

inline constexpr const char* kSaveFailedMessage = "保存网页文件失败";

// Points closer together than this belong to one crossing, in days (10 s).
inline constexpr double kCrossingGapDays = 10.0 / 86400.0;
inline constexpr orbit::Duration kCrossingGap(10 * orbit::TicksPerSecond);
// Fewer traced points than this give no page at all.
inline constexpr size_t kMinimumPoints = 3;

// The crossing page for the crossing holding a point within 10 s of time (local).
PageResult WriteCrossingMap(const predict::CentreLine& centreLine, double time,
                            const std::filesystem::path& path, const PageSettings& settings,
                            const PathBands& bands = {});
// The overview page of all points of the search that started at searchStart (local).
PageResult WriteOverviewMap(const predict::CentreLine& centreLine, double searchStart,
                            const std::filesystem::path& path, const PageSettings& settings);

// "眺穹 凌日路径 2026-09-21 10:59:30" (凌月 for the Moon).
std::string CrossingTitle(TransitKind kind, double time);
// "眺穹 凌日路径总览 2026-09-18 20:00:00 起".
std::string OverviewTitle(TransitKind kind, double searchStart);

// The crossing [first, end) holding the first point within 10 s of time (local in the zone);
// points follow each other within 10 s inside it.
std::optional<std::pair<size_t, size_t>> FindCrossing(const predict::CentreLine& centreLine,
                                                      double time, const orbit::Zone& zone);

// The provider pages' lines (without line ends), as the writers save them; the keys come
// from the settings.
std::vector<std::string> CrossingPageLines(const predict::CentreLine& centreLine, size_t first,
                                           size_t end, double time, const PageSettings& settings,
                                           const PathBands& bands = {});
std::vector<std::string> OverviewPageLines(const predict::CentreLine& centreLine,
                                           double searchStart, const PageSettings& settings);

// Number of converter batches for a crossing of n points: batches of 10 points that
// share their last point with the next batch, at least one.
size_t BatchCount(size_t n);

} // namespace mappages
