/*
 * Builds and draws the texts of the picture area and of the saved picture. ComposeForecastTexts
 * turns the selected row of the list on show into a title, detail lines, footer lines, an optional
 * map-link line and a credit flag. DrawForecastTexts lays these out, with details running down
 * from the title and the footer stacked up from the bottom, and writes the picture title and
 * map-link flag back into the ChartState. DrawPictureArea orders the sky chart, event track, texts
 * and station marker by view mode. PictureToSave redraws a forecast-replay row at kSaveScale into
 * a separate bitmap, using the scale s for every size.
 */
#include "charts/ForecastPicture.h"

#include <cmath>
#include <cstdio>

#include "astro/Ephemeris.h"
#include "buildconfig.h"
#include "charts/SkyDrawing.h"
#include "charts/TransitView.h"
#include "orbit/Angles.h"
#include "orbit/Observer.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Jpeg.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/TransitStrip.h"

namespace charts {
namespace {

using orbit::kPi;
constexpr double kDegPerRad = orbit::kDegreesPerRadian;
// 0.833 degrees of solar depression as a fraction of a day at 4 minutes per degree.
constexpr double kSunriseDepressionDays = 0.0023138888888888888;
// A nearby crossing with a ground distance above this gets a line advising to wait for a closer
// one.
constexpr double kTooFarKm = 100;

// A line only when there is something to say (numbers not computed give no text).
void AddLine(std::vector<PictureLine>& lines, const std::string& text)
{
    if (!text.empty()) lines.push_back({text});
}

// Times are printed relative to day, the local midnight of the event, so the same day shows only a
// clock time. A pass that is not visible gets just its rise-to-set span and the direction and age
// lines. Its peak line then carries at most one label: naked-eye for elevation above 45 degrees
// and magnitude below 1, or equipment for elevation above 10 and magnitude above 5.
void PassDetails(std::vector<PictureLine>& lines, const predict::PassEvent& r, bool visibleFlag,
                 double day, const ChartState& state)
{
    const tracking::TrackingState& ts = state.tracking;
    lines.push_back({"观测点位置:" + ts.siteCity + " 同城有效"});
    if (!visibleFlag) {
        lines.push_back({"过境时间:" + platform::DateTimeToText(state.Local(r.rise)) + "-" +
                         platform::DateTimeToText(state.Local(r.set)) + " 不可见"});
        AddLine(lines, predict::PassDirectionText(r));
        AddLine(lines, predict::PassAgeText(r));
        return;
    }
    // Rounds the magnitude to hundredths: 2.346 becomes 235 hundredths, so 2.35.
    const double m =
        std::round(tracking::ApparentMagnitude(ts.standardMagnitude, r.peakRangeKm) * 100) * 0.01;
    const long long E = predict::WholeDegrees(r.peakElevation);
    const double start = state.Local(r.shownStart);
    std::string peak = "最高仰角:" + PictureTimeText(state.Local(r.peak) - day) +
                       " 高度:" + platform::IntToText(E) + "° 亮度:" + platform::FloatToText(m) +
                       "等";
    if (E > 45 && m < 1)
        peak += " 肉眼可见";
    else if (E > 10 && m > 5)
        peak += " 需用设备观测";
    lines.push_back(
        {"可见范围:" + PictureTimeText(start - day) + "-" +
             PictureTimeText(state.Local(r.shownEnd) - day),
         kBlack, peak});
    AddLine(lines, predict::PassDirectionText(r));
    AddLine(lines, predict::PassAgeText(r));
    // The sunrise or sunset line and the sky-brightness advice are added only when the row's own
    // visible flag is set.
    if (!r.visible) return;
    // The Sun as the chart last placed it.
    const Body& sun = state.sky.bodies[0];
    // The Sun's altitude h at the site when the shown part starts, in radians, taken from the
    // right ascension and declination the chart last placed.
    const double theta = double(astro::LocalSiderealHours(r.shownStart, ts.siteLongitude));
    const double h = double(astro::HorizontalFromEquatorial(
                                theta, ts.siteLatitude, {sun.rightAscension, sun.declination, 1})
                                .angle2);
    const long long H = std::lround(h * kDegPerRad);
    const double t = start - day;
    // A start before local noon (t below 0.5) is treated as a morning pass and sunrise is
    // estimated; otherwise sunset. The altitude becomes a day fraction at 2·pi per day, adjusted
    // by the 0.833-degree depression. With h of -10 degrees in the morning, sunrise is t + 0.02778
    // - 0.00231 days, about 36.7 minutes after the start.
    if (t < 0.5)
        lines.push_back(
            {"日出时间:" + PictureTimeText(t - h / (2 * kPi) - kSunriseDepressionDays)});
    else
        lines.push_back(
            {"日落时间:" + PictureTimeText(t + h / (2 * kPi) + kSunriseDepressionDays)});
    // Only one advice line is given: the Sun's altitude rounded to whole degrees, -2 or higher, is
    // too bright; -5 to -3 is bright; otherwise a peak below 20 degrees is warned as low.
    if (H >= -2)
        lines.push_back({"天空很亮不利于观测"});
    else if (H >= -5)
        lines.push_back({"天空较亮不利于观测"});
    else if (E < 20)
        lines.push_back({"高度低观测难度大"});
}

} // namespace

// Values in [0, 1) are a time on the event's day; negative values or values of 1 or more fall on
// another day and print as a full date and time.
std::string PictureTimeText(double value)
{
    if (value >= 0 && value < 1) return platform::TimeToText(value);
    return platform::DateTimeToText(value);
}

// The duration is the difference of both ends after Rounded with 2, the same argument the two
// clock texts use, and prints with two decimals.
std::string TransitTimeLine(bool solar, const orbit::DateTime& start, const orbit::DateTime& end,
                            const orbit::Zone& zone)
{
    const double seconds = (predict::Rounded(end, 2) - predict::Rounded(start, 2)).TotalSeconds();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2f", seconds);
    return std::string(solar ? "凌日时间:" : "凌月时间:") + predict::ClockText(start, zone, 2) +
           "-" + predict::ClockText(end, zone, 2) + " 总时长:" + duration + "秒";
}

// Returns texts with an empty title when there is no row, when the row is not of the kind the mode
// shows, or in real-time mode; DrawForecastTexts then draws nothing. Forecast replay with a
// transit list gives a nearby row, forecast replay with the pass list a pass row, and solar or
// lunar replay a transit row.
ForecastTexts ComposeForecastTexts(const ChartState& state, int rowIndex, bool visibleFlag)
{
    ForecastTexts out;
    const predict::PassEvent* passRow = state.PassRow(rowIndex);
    const predict::TransitEvent* transitRow = state.TransitRow(rowIndex);
    const predict::NearbyCrossing* nearbyRow = state.NearbyRow(rowIndex);
    if (!passRow && !transitRow && !nearbyRow) return out;
    const bool nearby = state.NearbyList();
    const bool pass = state.viewMode == kForecastReplay && !nearby;
    // The row must be of the kind the mode shows.
    if (nearby ? !nearbyRow : pass ? !passRow : !transitRow) return out;
    const char* kind = nullptr;
    if (nearby)
        kind = state.listKind == ListKind::Solar ? "附近凌日模拟" : "附近凌月模拟";
    else if (pass)
        kind = "过境预报";
    else if (state.viewMode == kSolarReplay)
        kind = "凌日预报";
    else if (state.viewMode == kLunarReplay)
        kind = "凌月预报";
    else
        return out;
    // day is the local midnight of the row's day (the pass peak, transit middle or crossing time),
    // used for the title date and the relative times.
    const double day = std::trunc(state.Local(passRow      ? passRow->peak
                                              : transitRow ? transitRow->middle
                                                           : nearbyRow->time));
    out.title = state.targetName + kind + platform::FormatDateTime("yyyy-mm-dd", day);

    const tracking::TrackingState& ts = state.tracking;
    if (nearby) {
        // Six decimals, a tenth of a metre: as the lists' CSV gives the point.
        char place[64];
        std::snprintf(place, sizeof place, "%.6f,%.6f", nearbyRow->longitudeDeg,
                      nearbyRow->latitudeDeg);
        out.details.push_back({std::string("最近中心点经纬度:") + place});
        // One line, as the list's last column: a third would run into the chart's "北".
        AddLine(out.details, predict::ChaserText(*nearbyRow));
        if (nearbyRow->groundDistanceKm > kTooFarKm)
            out.details.push_back({"距离太远,不推荐。建议等有更近的再拍摄。"});
    } else if (pass) {
        PassDetails(out.details, *passRow, visibleFlag, day, state);
    } else {
        const bool solar = state.viewMode == kSolarReplay;
        out.details.push_back(
            {"观测点位置:" + ts.siteCity + " " + predict::SitePrecisionText(transitRow->chaser)});
        out.details.push_back(
            {TransitTimeLine(solar, transitRow->start, transitRow->end, ts.zone)});
        AddLine(out.details, predict::UncertaintyText(transitRow->chaser));
        AddLine(out.details, predict::SiteOffsetText(*transitRow));
        if (!solar && !transitRow->night) out.details.push_back({"发生在白天,拍摄难度大"});
        out.details.push_back(
            {"如果空间站轨迹没有从中心经过,建议点左边列表中 点此查询附近凌日", kBlue});
    }

    // Footer lines are drawn bottom-up, so the first one pushed ends up lowest.
    out.footer.push_back({"计算日期:" + platform::DateToText(state.Now()) +
                          " 轨道参数更新日期:" + state.elementDateText});
    if (state.viewMode == kSolarReplay) {
        out.footer.push_back(
            {"任何情况下都不要直接用肉眼或普通望远镜看太阳,严重将导致失明!!!", kRed});
        out.footer.push_back({"拍摄设备前端需要加装专门的太阳滤光膜(巴德膜)并确保安装牢固"});
        out.footer.push_back(
            {"凌日适合有专门设备和经验的天文爱好者。对精度要求非常高,前往观测点前请刷新预报"});
    } else if (state.viewMode == kLunarReplay) {
        out.footer.push_back({"凌月观测对精度要求非常高,前往观测点前请刷新预报"});
        out.footer.push_back({"空间站凌月只适合有专门设备和经验的天文爱好者"});
    } else if (nearby) {
        // A nearby row gets a map link instead of more footer text; a pass row gets the
        // element-source line and the credit.
        out.mapLink =
            state.listKind == ListKind::Solar ? "点此查看凌日路径地图" : "点此查看凌月路径地图";
    } else {
        out.footer.push_back({"根据" + ts.elementSource + "发布的轨道参数计算得到"});
        out.credit = true;
    }
    return out;
}

// mapPageLinkShown is cleared on every call and set again only when a map link is drawn. In
// real-time mode the title alone goes on a white band TextHeight + 10 high.
void DrawForecastTexts(platform::Canvas& canvas, int width, int height, int rowIndex,
                       bool visibleFlag, int s, ChartState& state)
{
    state.mapPageLinkShown = false;
    canvas.font = {kChartFace, 16 * s, kBlack, false};
    if (state.viewMode == kRealTime) {
        const std::string title = "实时星图" + platform::DateTimeToText(state.Now());
        state.pictureTitle = title;
        canvas.pen = {kWhite, 1, platform::PenStyle::Solid};
        canvas.brush = {kWhite, platform::BrushStyle::Solid};
        canvas.Rectangle(0, 0, width, canvas.TextHeight(title) + 10);
        canvas.brush.style = platform::BrushStyle::Clear;
        canvas.TextOut((width - canvas.TextWidth(title)) / 2, 5, title);
        canvas.pen.color = kBlack;
        canvas.brush.style = platform::BrushStyle::Solid;
        return;
    }
    const ForecastTexts texts = ComposeForecastTexts(state, rowIndex, visibleFlag);
    // An empty title draws nothing and leaves pictureTitle as it was.
    if (texts.title.empty()) return;
    canvas.brush.style = platform::BrushStyle::Clear;
    canvas.TextOut((width - canvas.TextWidth(texts.title)) / 2, 5, texts.title);
    state.pictureTitle = texts.title;

    // Detail lines start 2 pixels below the title, and a second text on a line is placed 15 pixels
    // right of the first.
    int y = 5 + canvas.TextHeight(texts.title) + 2;
    canvas.font.size = 10 * s;
    for (const PictureLine& line : texts.details) {
        canvas.font.color = line.color;
        canvas.TextOut(5, y, line.text);
        if (!line.second.empty()) canvas.TextOut(canvas.TextWidth(line.text) + 15, y, line.second);
        y += canvas.TextHeight(line.text) + 2;
    }

    // The footer is stacked upwards from the bottom edge.
    int y0 = height - 2;
    canvas.font.size = 9 * s;
    for (const PictureLine& line : texts.footer) {
        canvas.font.color = line.color;
        y0 -= canvas.TextHeight(line.text);
        canvas.TextOut(5, y0, line.text);
    }
    canvas.font.color = kBlack;
    // The map link is drawn above the footer at 24·s, and the font goes back to 9·s black
    // afterwards.
    if (!texts.mapLink.empty()) {
        state.mapPageLinkShown = true;
        canvas.font.color = kBlue;
        canvas.font.size = 24 * s;
        y0 -= canvas.TextHeight(texts.mapLink);
        canvas.TextOut(5, y0, texts.mapLink);
        canvas.font.color = kBlack;
        canvas.font.size = 9 * s;
    }
    // The credit sits 5 pixels above the footer: the name at 16·s, with the version line at 12·s
    // to its right, its web part added only when non-empty. The about picture goes in the
    // bottom-right corner, stretched s times when s is above 1.
    if (texts.credit) {
        y0 -= 5;
        canvas.font.size = 16 * s;
        const std::string name = "眺穹";
        canvas.TextOut(5, y0 - canvas.TextHeight(name), name);
        const int w2 = canvas.TextWidth(name) + 7;
        canvas.font.size = 12 * s;
        const std::string web = TQ_WEB_ADDRESS;
        const std::string credit =
            std::string("之空间站追踪软件 " TQ_VERSION) + (web.empty() ? "" : " " + web);
        canvas.TextOut(w2, y0 - canvas.TextHeight(credit), credit);
        canvas.font.size = 9 * s;
        if (const platform::Bitmap32* about = state.aboutPicture; about && !about->Empty()) {
            if (s == 1)
                canvas.Draw(width - about->Width(), height - about->Height(), *about);
            else
                canvas.StretchDraw(width - s * about->Width(), height - s * about->Height(), width,
                                   height, *about);
        }
    }
    canvas.brush.style = platform::BrushStyle::Solid;
}

// NaN when there are no tracking objects or the propagator throws; NaN compared with 0 is false,
// so the real-time view treats it as below the horizon.
double StationElevation(const ChartState& state, double localTime)
{
    if (!tracking::HasTrackingObjects(state.tracking)) return std::nan("");
    try {
        return orbit::SatelliteLookAngle(*state.tracking.sgp4, *state.tracking.observer,
                                         state.Utc(localTime))
            .elevation;
    } catch (const std::exception&) {
        return std::nan("");
    }
}

// In real time the chart is redrawn only when the station is up or redrawChart asks, and the
// marker is drawn without a row (-1). Forecast replay uses a track radius of cx - 15; solar and
// lunar replay use cx - 60 with the visible flag forced true.
void DrawPictureArea(platform::Canvas& canvas, double t, ChartState& state, bool redrawChart)
{
    const int W = canvas.Width(), H = canvas.Height();
    const int cx = W / 2, cy = H / 2;
    const predict::PassEvent* pass = state.PassRow(state.selectedRow);
    switch (state.viewMode) {
    case kRealTime: {
        const bool up = StationElevation(state, t) >= 0;
        if (up || redrawChart) DrawSkyArea(canvas, W, H, t, 1, state);
        if (up) DrawStationMarker(canvas, t, cx, cy, cx - 15, -1, state);
        DrawForecastTexts(canvas, W, H, state.selectedRow, false, 1, state);
        break;
    }
    case kForecastReplay: {
        const bool f = pass && pass->visible;
        DrawSkyArea(canvas, W, H, t, 1, state);
        DrawEventTrack(canvas, cx, cy, cx - 15, state.selectedRow, f, 1, state);
        DrawForecastTexts(canvas, W, H, state.selectedRow, f, 1, state);
        DrawStationMarker(canvas, t, cx, cy, cx - 15, state.selectedRow, state);
        break;
    }
    case kSolarReplay:
    case kLunarReplay:
        DrawSkyArea(canvas, W, H, t, 1, state);
        DrawEventTrack(canvas, cx, cy, cx - 60, state.selectedRow, true, 1, state);
        DrawForecastTexts(canvas, W, H, state.selectedRow, true, 1, state);
        DrawStationMarker(canvas, t, cx, cy, cx - 60, state.selectedRow, state);
        break;
    default:
        break;
    }
}

// Only forecast replay with a pass or nearby row is redrawn at double size; anything else returns
// the shown bitmap as it is. s is W / kPictureWidth, which is 2. The time is the crossing's replay
// start, the shown start of a visible pass or the rise of another pass. No station marker is drawn
// here.
const platform::Bitmap32& PictureToSave(ChartState& state, const platform::Bitmap32& shown,
                                        platform::Bitmap32& doubleSize)
{
    const predict::PassEvent* pass = state.PassRow(state.selectedRow);
    const predict::NearbyCrossing* crossing = state.NearbyRow(state.selectedRow);
    if (state.viewMode != kForecastReplay || (!pass && !crossing)) return shown;
    if (doubleSize.Width() != kSaveScale * kPictureWidth ||
        doubleSize.Height() != kSaveScale * kPictureHeight)
        doubleSize.SetSize(kSaveScale * kPictureWidth, kSaveScale * kPictureHeight);
    platform::Canvas canvas(doubleSize);
    const int W = doubleSize.Width(), H = doubleSize.Height();
    const int s = W / kPictureWidth;
    const bool f = pass && pass->visible;
    // A nearby row has no pass, so its crossing's replay start is used; otherwise f picks between
    // the two pass times.
    const double time = state.Local(!pass ? crossing->ReplayStart() : f ? pass->shownStart : pass->rise);
    DrawSkyArea(canvas, W, H, time, s, state);
    DrawEventTrack(canvas, W / 2, H / 2, W / 2 - 15 * s, state.selectedRow, f, s, state);
    DrawForecastTexts(canvas, W, H, state.selectedRow, f, s, state);
    return doubleSize;
}

// The result and any error text come from EncodeJpeg on the bitmap PictureToSave picks.
bool SavePicture(ChartState& state, const platform::Bitmap32& shown, platform::Bitmap32& doubleSize,
                 const std::filesystem::path& path, std::string* error)
{
    return platform::EncodeJpeg(PictureToSave(state, shown, doubleSize), path, error);
}

// The title written by the last drawing and the site city are joined and passed through
// SafeFileNamePart.
std::string SuggestedFileName(const ChartState& state)
{
    return platform::SafeFileNamePart(state.pictureTitle + "_" + state.tracking.siteCity);
}

// A 96 × 90 picture: k equals the row y here, so the bottom row is Rgb(39, 64, 149). Six star
// dots, a dotted orbit, then a station made of a pale body from x 67 to 77 between two blue wings,
// above a dark band that holds the name.
platform::Bitmap32 MakeAboutPicture()
{
    platform::Bitmap32 picture(96, 90);
    // Night sky fading to the horizon, an orbit and the station on it.
    for (int y = 0; y < picture.Height(); ++y) {
        platform::Color* row = picture.ScanLine(y);
        const int k = y * 90 / picture.Height();
        for (int x = 0; x < picture.Width(); ++x)
            row[x] = platform::Rgb(10 + k / 3, 20 + k / 2, 60 + k);
    }
    platform::Canvas canvas(picture);
    canvas.pen = {platform::Rgb(255, 255, 255), 1, platform::PenStyle::Solid};
    canvas.brush = {platform::Rgb(255, 255, 255), platform::BrushStyle::Solid};
    for (auto [x, y] : {std::pair{12, 10}, {80, 14}, {60, 6}, {30, 30}, {86, 44}, {8, 52}})
        canvas.Ellipse(x, y, x + 2, y + 2);
    canvas.brush.style = platform::BrushStyle::Clear;
    canvas.pen = {platform::Rgb(255, 220, 120), 1, platform::PenStyle::Dot};
    canvas.Ellipse(6, 26, 90, 62);
    canvas.pen = {platform::Rgb(220, 220, 220), 1, platform::PenStyle::Solid};
    canvas.brush = {platform::Rgb(70, 110, 200), platform::BrushStyle::Solid};
    canvas.Rectangle(56, 22, 68, 28); // solar wings
    canvas.Rectangle(76, 22, 88, 28);
    canvas.brush.color = platform::Rgb(230, 230, 230);
    canvas.Rectangle(67, 20, 77, 30);
    canvas.pen.color = platform::Rgb(40, 40, 40);
    canvas.brush.color = platform::Rgb(40, 40, 40);
    canvas.Rectangle(0, 76, 96, 90);
    canvas.font = {kChartFace, 9, platform::Rgb(255, 255, 255), true};
    canvas.brush.style = platform::BrushStyle::Clear;
    const int w = canvas.TextWidth("眺穹");
    canvas.TextOut((96 - w) / 2, 60, "眺穹");
    return picture;
}

} // namespace charts
