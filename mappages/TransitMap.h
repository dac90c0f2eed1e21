// HTML pages that draw the traced transit centre line on an online map, so that the user
// can pick an observation point on it. Two kinds of page:
// - the crossing page (one crossing of a nearby list) on Baidu's WebGL map, which converts
//   the WGS-84 points into its own datum and keeps the offset per point, so a clicked
//   point can be given back in WGS-84 ("lng,latFZ(dlng,dlat)", offsets times 10000);
// - the overview page (every traced point of a search) on Tianditu's map.
// Pages are UTF-8; every Chinese character of the fixed texts is written as a numeric
// character reference, so the page survives any re-encoding on the way to a phone.
#pragma once

#include "predict/CentreLine.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mappages {

enum class TransitKind : int { Lunar = 0, Solar = 1 };

// The observation site, degrees (east and north positive).
struct MapSite {
    double longitude = 0;
    double latitude = 0;
};

enum class PageResult {
    Written,
    NothingWritten, // too few points, or no crossing at the time: not an error
    SaveFailed,     // the caller shows kSaveFailedMessage
};

inline constexpr const char* kSaveFailedMessage = "保存网页文件失败";

// Points closer together than this belong to one crossing, in days (10 s).
inline constexpr double kCrossingGapDays = 10.0 / 86400.0;
// Fewer traced points than this give no page at all.
inline constexpr size_t kMinimumPoints = 3;

// time > 0: the crossing page for the crossing holding a point within 10 s of time;
// time <= 0: the overview page of all points. title is not shown on either page.
PageResult WriteTransitMap(const predict::CentreLine& centreLine, const MapSite& site,
                           std::string_view title, double time, const std::filesystem::path& path,
                           TransitKind kind, std::string_view webAddress);

// The crossing page for points [first, end). NothingWritten for an empty or bad range.
PageResult WriteCrossingPage(const predict::CentreLine& centreLine, size_t first, size_t end,
                             const MapSite& site, const std::filesystem::path& path,
                             TransitKind kind, std::string_view webAddress);

// The overview page of all points, titled with the time's date-time text.
PageResult WriteOverviewPage(const predict::CentreLine& centreLine, const MapSite& site,
                             double time, const std::filesystem::path& path);

// The crossing [first, end) holding the first point within 10 s of time; points follow
// each other within 10 s inside it.
std::optional<std::pair<size_t, size_t>> FindCrossing(const predict::CentreLine& centreLine,
                                                      double time);

// The page lines themselves (without line ends), as the writers save them.
std::vector<std::string> CrossingPageLines(const predict::CentreLine& centreLine, size_t first,
                                           size_t end, const MapSite& site, TransitKind kind,
                                           std::string_view webAddress);
std::vector<std::string> OverviewPageLines(const predict::CentreLine& centreLine,
                                           const MapSite& site, double time);

// Number of converter batches for a crossing of n points: batches of 10 points that
// share their last point with the next batch, at least one.
size_t BatchCount(size_t n);

} // namespace mappages
