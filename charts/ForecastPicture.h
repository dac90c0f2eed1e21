// The forecast picture: title, details, warnings and footer over the chart or disc view,
// one tick's drawing of the whole picture area, and the picture that saving writes.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "charts/ChartState.h"
#include "platform/Canvas.h"

namespace charts {

// One text line of the picture; `second` is written on the same line after `text`.
struct PictureLine {
    PictureLine(std::string t, platform::Color c = 0, std::string s = {})
        : text(std::move(t)), color(c), second(std::move(s))
    {
    }
    std::string text;
    platform::Color color = 0;
    std::string second;
};

// What the picture writes for a row, before it is laid out: the centred title, the detail
// lines from the top, the footer lines from the bottom up, and the last footer item.
struct ForecastTexts {
    std::string title;
    std::vector<PictureLine> details;
    std::vector<PictureLine> footer;
    std::string mapLink; // nearby rows: the blue path-map line
    bool credit = false; // pass rows: program name, web address and picture
};

// Empty title: nothing to write (no row, or an unknown mode). Not for real time.
ForecastTexts ComposeForecastTexts(const ChartState& state, int row, bool visibleFlag);

// "凌日时间:7:28:26.05-7:28:26.65 总时长:0.60秒" (lunar: "凌月时间:"): local times to the
// hundredth as the lists give them.
std::string TransitTimeLine(bool solar, const orbit::DateTime& start, const orbit::DateTime& end,
                            const orbit::Zone& zone);

// Texts for the row (or the title band in real time). visibleFlag: the row's flag for
// passes, 1 for transits. Sets state.pictureTitle and state.mapPageLinkShown.
void DrawForecastTexts(platform::Canvas& canvas, int width, int height, int row, bool visibleFlag,
                       int s, ChartState& state);

// One timer tick's drawing of the picture area at local time t (the displayed time; the
// replay time in the transit modes) at scale 1: chart or disc, the row's path, the texts
// and the station. In real time the chart and the station are drawn only when
// redrawChart is set or the station is above the horizon; the title band always.
void DrawPictureArea(platform::Canvas& canvas, double t, ChartState& state,
                     bool redrawChart = true);

// The station's elevation (rad) from the site at a local date value; NaN without tracking
// objects or when the propagator fails.
double StationElevation(const ChartState& state, double localTime);

// The picture saving writes: in forecast replay the row rendered anew at twice the size
// into doubleSize (1000 × 1314); otherwise the picture area as shown.
const platform::Bitmap32& PictureToSave(ChartState& state, const platform::Bitmap32& shown,
                                        platform::Bitmap32& doubleSize);

// Renders as PictureToSave and writes it as JPEG. False (and the reason) when encoding or
// writing fails; the window then shows "保存文件失败".
bool SavePicture(ChartState& state, const platform::Bitmap32& shown, platform::Bitmap32& doubleSize,
                 const std::filesystem::path& path, std::string* error = nullptr);

// pictureTitle + "_" + siteCity, cleaned like every file name made from the target's or
// the site's name: the name offered in the save dialog.
std::string SuggestedFileName(const ChartState& state);

// The 96 × 90 picture of the credit line (also the about box's).
platform::Bitmap32 MakeAboutPicture();

// Local date value as the picture writes it: the time alone below one day, the date alone
// at midnight, otherwise date and time.
std::string PictureTimeText(double value);

} // namespace charts
