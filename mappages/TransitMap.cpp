/*
 * Writes the crossing and overview map pages from a traced centre line. Each writer uses the
 * provider page when its key is set and the Leaflet page otherwise. The crossing writer first
 * narrows the line to one crossing with FindCrossing; the overview splits the line at time gaps.
 * Provider pages are built line by line here, with the crossing's points converted to the
 * provider's datum in overlapping batches. Every page is joined with CRLF and saved atomically.
 */
#include "mappages/TransitMap.h"

#include "mappages/LeafletPage.h"
#include "mappages/PageText.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "tracking/LocalTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace mappages {

namespace {

constexpr const char* kWebGlScript = "https://api.map.baidu.com/api";
constexpr const char* kMarkerPage = "https://api.map.baidu.com/marker";
constexpr const char* kOverviewScript = "http://api.tianditu.gov.cn/api";

// Points per converter batch; neighbouring batches share one point, so each batch draws
// its polyline up to where the next one starts.
constexpr size_t kBatchSize = 10;
constexpr size_t kBatchStride = 9;

std::string Int(long long v)
{
    return platform::IntToText(v);
}
// Truncates toward zero: 45.9 gives "45" and -0.7 gives "0".
std::string WholeDegrees(double deg)
{
    return Int(static_cast<long long>(std::trunc(deg)));
}

// A traced point's time as a local date value.
double LocalTime(const predict::CentreLinePoint& p, const orbit::Zone& zone)
{
    return tracking::UtcToLocal(p.time, zone);
}

// The label is the local date and time text, a space and the whole-degree altitude.
std::string LabelText(const predict::CentreLinePoint& p, const orbit::Zone& zone)
{
    return platform::DateTimeToText(LocalTime(p, zone)) + " " + WholeDegrees(p.altitude);
}

// Every line ends with CRLF, the last one included; an empty list gives an empty file.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The result is Written when the atomic write reports success and SaveFailed otherwise.
PageResult Save(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    return platform::WriteFileAtomic(path, JoinLines(lines)) ? PageResult::Written
                                                             : PageResult::SaveFailed;
}

} // namespace

// The number of batches that step by 9 and share one point is ceil((n-1)/9) above one point. n=10
// gives 1, and n=19 gives 2 (indices 0–9 and 9–18). n=20 gives 3, whose last batch holds 2 points;
// 0 and 1 are returned unchanged.
size_t BatchCount(size_t n)
{
    return n <= 1 ? n : (n - 1 + kBatchStride - 1) / kBatchStride;
}

std::optional<std::pair<size_t, size_t>> FindCrossing(const predict::CentreLine& centreLine,
                                                      double time, const orbit::Zone& zone)
{
    // Takes the first point whose local time lies within kCrossingGapDays of time; when none does,
    // the result is nullopt.
    const size_t count = centreLine.Count();
    size_t hit = count;
    for (size_t i = 0; i < count; ++i) {
        if (std::fabs(LocalTime(centreLine[i], zone) - time) < kCrossingGapDays) {
            hit = i;
            break;
        }
    }
    if (hit == count) return std::nullopt;
    // Grows the half-open range [first, end) both ways while neighbouring points are less than
    // kCrossingGap apart, so each side stops at the first gap.
    size_t first = hit, end = hit + 1;
    while (end < count && centreLine[end].time - centreLine[end - 1].time < kCrossingGap) ++end;
    while (first > 0 && centreLine[first].time - centreLine[first - 1].time < kCrossingGap)
        --first;
    return std::make_pair(first, end);
}

std::vector<std::string> CrossingPageLines(const predict::CentreLine& centreLine, size_t first,
                                           size_t end, double time, const PageSettings& settings,
                                           const PathBands& bands)
{
    const MapSite& site = settings.site;
    const TransitKind kind = settings.kind;
    const std::string_view webAddress = settings.webAddress;
    const size_t n = end - first;
    // The "lng,lat" text is reused for the map centre, the marker and the site conversion.
    const std::string siteText = Num(site.longitude) + "," + Num(site.latitude);
    // The address is HTML-escaped for the link and then script-escaped for the notice, which sits
    // inside a double-quoted script string.
    const std::string addressHtml = platform::HtmlEscape(webAddress);
    const std::string addressJs = JsStringText(addressHtml);
    // "(address)" after the program's name; nothing when the build names no web address.
    const std::string addressNote = addressJs.empty() ? "" : "(" + addressJs + ")";
    std::vector<std::string> L;
    L.reserve(200 + n * 12);

    // Sets up the head, the instructions, the coordinate box, the map container and the map
    // script. A map click finds the nearest line point with find() and writes the clicked lng,lat
    // to six decimals. It appends "FZ(" with that point's offsets times 10000, rounded, then moves
    // the marker. The marker's own click opens the provider's marker page for the clicked spot.
    L.insert(
        L.end(),
        {
            "<!DOCTYPE html>",
            "<html lang=\"zh-CN\">",
            "<head>",
            "    <meta charset=\"utf-8\">",
            "    <title>" + CharRefs(platform::HtmlEscape(CrossingTitle(kind, time))) + "</title>",
            "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
            "    <meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">",
            "    <meta http-equiv=\"X-UA-Compatible\" content=\"IE=Edge\">",
            "    <style>",
            "    body,",
            "    html,",
            "    #container {overflow: hidden;width: 100%;height: 100%;margin: 0;font-family: \"" +
                CharRefs("微软雅黑") + "\";}",
            "    .info {z-index: 999;width: auto;min-width: 22rem;padding: .75rem 1.25rem;"
            "margin-left: 1.25rem;position: fixed;top: 1rem;background-color: #fff;"
            "border-radius: .25rem;line-height: 24px;font-size: 14px;color: #666;"
            "box-shadow: 0 2px 6px 0 rgba(27, 142, 236, 0.5);}",
            "    </style>",
            std::string("    <script src=\"") + kWebGlScript + "?type=webgl&v=1.0&ak=" +
                platform::HtmlEscape(settings.crossingMapKey) + "\"></script>",
            "</head><body>",
            " <div ><b><font color=\"#0000FF\">" +
                CharRefs("放大地图，在地图上凌日地点轨迹上找到合适的观测点，然后点击鼠标左键，"
                         "经纬度会出现在后面的编辑框里，需要整体复制粘贴到软件里使用") +
                "</font></b>",
            "  <input type=\"text\" id=\"lnglatStr\" value=\"\" size=\"40\"><b><font "
            "color=\"#0000FF\">" +
                CharRefs("手机上点击定位标记可以打开百度地图APP进行导航到观测点"
                         "(可以通过微信等把此htm文件传到手机用浏览器打开)") +
                "</font></b>",
            CharRefs("出发前往观测点前请再次刷新预报 眺穹之空间站追踪软件") +
                (addressHtml.empty() ? std::string()
                                     : "<a href=\"" + addressHtml + "\";target=\"_blank\">" +
                                           addressHtml + "</a>") +
                "</div>",
            "<div id=\"container\"></div>",
            "</body>",
            "</html>",
            "<script>",
            "var map = new BMapGL.Map('container', {",
            "    minZoom: 5,",
            "    maxZoom: 20",
            "});",
            "map.centerAndZoom(new BMapGL.Point(" + siteText + "), 8);",
            "map.enableScrollWheelZoom(true);",
            "var scaleopts = {offset: new BMapGL.Size(150, 100)}",
            "var scaleCtrl = new BMapGL.ScaleControl(scaleopts);",
            "map.addControl(scaleCtrl);",
            "var zoomCtrl = new BMapGL.ZoomControl(scaleopts);",
            "map.addControl(zoomCtrl);",
            "var lianjie;",
            "var mpoint=new BMapGL.Point(" + siteText + ");",
            "var marker = new BMapGL.Marker(mpoint);",
            "marker.addEventListener('click', function () {",
            "window.open(lianjie,'_blank');",
            " });",
            "map.addOverlay(marker);",
            "map.addEventListener('click', function (e)",
            "{",
            "var lsfindindex=find(e.latlng.lng,e.latlng.lat);",
            "document.getElementById(\"lnglatStr\").value = e.latlng.lng.toFixed(6) + \",\" + "
            "e.latlng.lat.toFixed(6)+\"FZ(\"+(jindu_c[lsfindindex]*10000).toFixed(0)+\",\" + "
            "(weidu_c[lsfindindex]*10000).toFixed(0)+\")\" ;",
            "marker.setPosition(e.latlng);",
            std::string("lianjie=\"") + kMarkerPage +
                "?location=\"+e.latlng.lat+\",\"+e.latlng.lng+\"&title=A&content=A&output=html"
                "&src=webapp.baidu.openAPIdemo\";",
            "});",
            "var lrtsopts = {",
            "\t    width : 400,",
            "\t    height: 300,",
            "\t    title : \"" + CharRefs("重要提示读后再关闭") + "\" ,",
            "\t    message:\"Message\"",
            "}",
        });

    // The notice shown in an info window at the site: the solar text lists viewing precautions
    // before the same refresh advice, followed by the age sentence from AgeNoticeText.
    std::string notice;
    if (kind == TransitKind::Solar) {
        notice = CharRefs("1.空间站凌日适合有专门设备和经验的天文爱好者拍摄<br>"
                          "2.拍摄凌日必须在望远镜或相机镜头端加装专门的巴德膜，并确保安装牢固<br>"
                          "3.任何情况下都不要直接用肉眼或普通望远镜直接看太阳,严重将导致失明!!!<br>"
                          "4.出发前往拍摄点前请用 眺穹之空间站追踪软件") +
                 addressNote +
                 CharRefs(" 刷新凌日预报<br>"
                          "5.") +
                 CharRefs(AgeNoticeText(bands) +
                          "只推荐距离近的凌日凌月。软件里一些距离远的凌日凌月预报用于熟悉软件操作");
    } else {
        notice = CharRefs("1.出发前往拍摄点前请用 眺穹之空间站追踪软件") + addressNote +
                 CharRefs(" 刷新预报<br>"
                          "2.") +
                 CharRefs(AgeNoticeText(bands) +
                          "只推荐距离近的凌日凌月。软件里一些距离远的凌日凌月预报用于熟悉软件操作");
    }
    L.push_back("var lrtstext=\"" + notice + "\";");
    L.push_back("var infoWindow = new BMapGL.InfoWindow(lrtstext, lrtsopts);");
    L.push_back("map.openInfoWindow(infoWindow, mpoint);");
    // The site goes through the same datum conversion as the line, or it stands beside the
    // line it lies on. A click that came first keeps the marker where it was put.
    L.insert(L.end(), {
                          "var siteConvertor = new BMapGL.Convertor();",
                          "siteConvertor.translate([new BMapGL.Point(" + siteText +
                              ")], COORDINATES_WGS84, COORDINATES_BD09, function (data){",
                          "if(data.status === 0 && !lianjie) {",
                          "mpoint=data.points[0];",
                          "marker.setPosition(mpoint);",
                          "}",
                          "});",
                      });

    // The crossing's points, held three times and indexed from 0 at first. _s keeps the WGS-84
    // values, _d is overwritten with the converted ones and _c with source minus converted; find()
    // measures against _d.
    std::string lons, lats;
    for (size_t i = first; i < end; ++i) {
        if (i > first) {
            lons += ',';
            lats += ',';
        }
        lons += Num(centreLine[i].longitude);
        lats += Num(centreLine[i].latitude);
    }
    L.push_back("var jindu_c=[" + lons + "];");
    L.push_back("var jindu_d=[" + lons + "];");
    L.push_back("var jindu_s=[" + lons + "];");
    L.push_back("var weidu_c=[" + lats + "]");
    L.push_back("var weidu_d=[" + lats + "]");
    L.push_back("var weidu_s=[" + lats + "]");

    L.insert(L.end(), {
                          "function caljl(cxjd,cxwd,i)",
                          "{",
                          "var lsjl;",
                          "var lsjd=jindu_d[i];",
                          "var lswd=weidu_d[i];",
                          "lsjd-=cxjd;",
                          "if(lsjd<0) lsjd=0-lsjd;",
                          "lsjd=lsjd*Math.cos(cxjd*3.14/180);",
                          "lswd-=cxwd;",
                          "if(lswd<0) lswd=0-lswd;",
                          "lsjl=Math.sqrt(lsjd*lsjd+lswd*lswd);",
                          "return lsjl;",
                          "}",
                          "function find(cxjd,cxwd)",
                          "{",
                          "var lscount=jindu_c.length;",
                          "var i;",
                          "var lsindex=0;",
                          "var lsjl=10000.0;",
                          "var lszxjl=10000.0;",
                          "for(i=0;i<lscount;i++)",
                          "{",
                          " lsjl=caljl(cxjd,cxwd,i);",
                          " if(lsjl<lszxjl)",
                          " {",
                          "  lszxjl=lsjl;",
                          "  lsindex=i;",
                          " }",
                          "}",
                          "return lsindex;",
                          "}",
                      });

    // There is one Convertor call per batch. Each callback stores its converted points from offset
    // O onward in the arrays, then draws circles, labels and a polyline from them.
    const size_t batches = BatchCount(n);
    for (size_t b = 0; b < batches; ++b) {
        const std::string B = Int(static_cast<long long>(b));
        // Batch b covers crossing indices 9b to 9b+size−1, its last index being the next batch's
        // first.
        const size_t offset = kBatchStride * b; // index in the crossing's arrays
        const std::string O = Int(static_cast<long long>(offset));
        // The final batch may be short: with n=20 and offset 18, size is 2.
        const size_t size = std::min(kBatchSize, n - offset);
        L.push_back("var points" + B + "=[];");
        for (size_t i = 0; i < size; ++i) {
            // first+offset+i maps the batch position back to the whole line's index.
            const auto& p = centreLine[first + offset + i];
            L.push_back("points" + B + ".push(new BMapGL.Point(" + Num(p.longitude) + "," +
                        Num(p.latitude) + "));");
        }
        L.insert(L.end(), {
                              "translateCallback" + B + " = function (data){",
                              "if(data.status === 0) {",
                              "var i;",
                              "for(i=0;i<data.points.length;i++)",
                              "{",
                              "jindu_d[" + O + "+i]=data.points[i].lng",
                              "weidu_d[" + O + "+i]=data.points[i].lat",
                              "jindu_c[" + O + "+i]=jindu_s[" + O + "+i]-data.points[i].lng",
                              "weidu_c[" + O + "+i]=weidu_s[" + O + "+i]-data.points[i].lat",
                              "}",
                          });
        // The batch's last point is labelled by the next batch (or, at the very end, not
        // at all), so no label is drawn twice.
        for (size_t i = 0; i + 1 < size; ++i) {
            // Circle, options and label names use the whole line's index K, so they stay distinct
            // across batches even though label positions come from the batch's own converted
            // points.
            const size_t index = first + offset + i;
            const std::string K = Int(static_cast<long long>(index));
            const std::string I = Int(static_cast<long long>(i));
            L.insert(L.end(),
                     {
                         "var circle" + K + "  = new BMapGL.Circle(data.points[" + I +
                             "], 2, {strokeColor: 'blue',strokeWeight: 2,strokeOpacity: 0.5});",
                         "map.addOverlay(circle" + K + " );",
                         "var opts" + K + "= {position: data.points[" + I +
                             "],offset: new BMapGL.Size(0,0)};",
                         "var label" + K + "= new BMapGL.Label('" + LabelText(centreLine[index], site.zone) +
                             "', opts" + K + " );",
                         "label" + K +
                             ".setStyle({color: 'blue',borderRadius: '5px',borderColor: '#ccc',"
                             "padding: '10px',fontSize: '9px',height: '12px',lineHeight: '12px',"
                             "fontFamily: '微软雅黑',opacity: 0.5});",
                         "map.addOverlay(label" + K + ");",
                     });
        }
        // The polyline takes all converted points of the batch, shared last point included, so
        // consecutive batches' lines meet; the closing braces end the status check and the
        // callback.
        L.insert(L.end(),
                 {
                     "var polyline" + B + " = new BMapGL.Polyline(data.points, {",
                     "    strokeColor: 'blue',",
                     "    strokeWeight: 3,",
                     "    strokeOpacity: 0.5",
                     "});",
                     "map.addOverlay(polyline" + B + ");",
                     "  }",
                     "}",
                     "var convertor" + B + " = new BMapGL.Convertor();",
                     "convertor" + B + ".translate(points" + B +
                         ", COORDINATES_WGS84, COORDINATES_BD09, translateCallback" + B + ");",
                 });
    }
    // The script element closes the page; Save joins these lines.
    L.push_back("</script>");
    return L;
}

// Builds the provider overview page: a coordinate-picker box, then one polyline per run of points.
// A run breaks at a time gap or a longitude jump, with labels at the start and on both sides of
// each break.
std::vector<std::string> OverviewPageLines(const predict::CentreLine& centreLine,
                                           double searchStart, const PageSettings& settings)
{
    const MapSite& site = settings.site;
    const size_t count = centreLine.Count();
    std::vector<std::string> L;
    L.reserve(40 + count + 16 * 8);
    L.insert(
        L.end(),
        {
            "<!DOCTYPE html>",
            "<html>",
            "<head>",
            "    <meta charset=\"UTF-8\"/>",
            "    <title>" +
                CharRefs(platform::HtmlEscape(OverviewTitle(settings.kind, searchStart))) +
                "</title>",
            std::string("    <script type=\"text/javascript\" src=\"") + kOverviewScript +
                "?v=4.0&tk=" + platform::HtmlEscape(settings.overviewMapKey) + "\"></script>",
            "    <script>",
            "        var map;",
            "        var zoom = 8;",
            "        function getLngLat(lnglat) {",
            "            document.getElementById(\"lnglatStr\").value = lnglat.lng.toFixed(6) + "
            "\",\" + lnglat.lat.toFixed(6);",
            "        }",
            "        function onLoad() {",
            "            map = new T.Map('mapDiv');",
            "            map.centerAndZoom(new T.LngLat(" + Num(site.longitude) + ", " +
                Num(site.latitude) + "), zoom);",
            "            var cp = new T.CoordinatePickup(map, {callback: getLngLat})",
            "            cp.addEvent();",
        });

    // The degree unit, as a character reference, follows the altitude on every label but the final
    // one.
    const std::string degree = CharRefs("度");
    auto label = [&](const std::string& number, const predict::CentreLinePoint& p,
                     const std::string& unit) {
        L.insert(L.end(), {
                              "            var latlng" + number + " = new T.LngLat(" +
                                  Num(p.longitude) + "," + Num(p.latitude) + ");",
                              "            var label" + number + " = new T.Label({",
                              "                text: \"" + LabelText(p, site.zone) + unit + "\",",
                              "                position: latlng" + number + ",",
                              "                offset: new T.Point(-9, 0)",
                              "            });",
                              "            map.addOverLay(label" + number + ");",
                          });
    };
    auto closeLine = [&](const std::string& number) {
        L.push_back("            var line" + number + " = new T.Polyline(points" + number + ");");
        L.push_back("            map.addOverLay(line" + number + ");");
    };

    // m numbers the labels, and p numbers the point arrays and their polylines.
    long long m = 0, p = 0;
    label(Int(m++), centreLine[0], degree);
    // The first array opens before the loop; each break closes the current one and opens the next.
    L.push_back("            points" + Int(p) + " = [];");
    for (size_t j = 0; j < count; ++j) {
        const auto& pt = centreLine[j];
        L.push_back("              points" + Int(p) + ".push(new T.LngLat(" + Num(pt.longitude) +
                    "," + Num(pt.latitude) + "))");
        if (j + 1 < count) {
            const auto& next = centreLine[j + 1];
            // A time gap ends a crossing; a jump in longitude is the antimeridian, which a
            // straight polyline would cross the wrong way round the globe.
            if (next.time - pt.time > kCrossingGap ||
                std::fabs(next.longitude - pt.longitude) > 10.0) {
                // For example, 179.5 followed by -179.8 differs by 359.3, which is above 10, so
                // the two points end and begin separate lines and both get labels.
                label(Int(m++), pt, degree);
                label(Int(m++), next, degree);
                closeLine(Int(p));
                ++p;
                L.push_back("            points" + Int(p) + " = [];");
            }
        }
    }
    // The final point ends the last line; its label takes p as its number and no unit.
    label(Int(p), centreLine[count - 1], "");
    closeLine(Int(p));

    L.insert(L.end(),
             {
                 "        }",
                 "    </script>",
                 "</head>",
                 "<body onLoad=\"onLoad()\">",
                 " <div >" +
                     CharRefs("放大地图，在地图上凌日地点轨迹上找到合适的观测点，然后点击鼠标左键，"
                              "经纬度会出现右侧的编辑框里，可以复制使用") +
                     "<input type=\"text\" id=\"lnglatStr\" value=\"\"/></div>",
                 "<div id=\"mapDiv\" style=\"position:absolute;width:100%; height:100%\"></div>",
                 "</body>",
                 "</html>",
             });
    return L;
}

namespace {

// Copies position, altitude and azimuth, with the time as whole-second local text; ClosestBetween
// then replaces that text with hundredths.
PathPoint PagePoint(const predict::CentreLinePoint& p, const orbit::Zone& zone)
{
    return {p.longitude, p.latitude, p.altitude, p.azimuth,
            platform::DateTimeToText(LocalTime(p, zone))};
}

// "2026/9/21 10:59:30.49": the instant rounded to the hundredth (zones are whole minutes, so
// the fraction is the same in local time).
std::string HundredthsText(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    // Rounds half up to the hundredth. With H ticks per hundredth, an instant of 30.486 s becomes
    // (t+H/2)/H*H, which is 30.49 s.
    constexpr int64_t kHundredth = orbit::TicksPerSecond / 100;
    const int64_t ticks = (utc.Ticks() + kHundredth / 2) / kHundredth * kHundredth;
    // Half a hundredth later, so the whole seconds cannot fall short in the date value.
    const double local = tracking::UtcToLocal(orbit::DateTime(ticks + kHundredth / 2), zone);
    char fraction[8];
    // The fraction comes from the rounded ticks, so 30.995 s shows as second 31 with ".00",
    // matching the whole seconds formatted from local.
    std::snprintf(fraction, sizeof fraction, ".%02d",
                  int(ticks % orbit::TicksPerSecond / kHundredth));
    return platform::FormatDateTime("yyyy/m/d h:nn:ss", local) + fraction;
}

// The closest approach kept with the line within [from, to], if any.
std::optional<PathPoint> ClosestBetween(const predict::CentreLine& line,
                                        const orbit::DateTime& from, const orbit::DateTime& to,
                                        const orbit::Zone& zone)
{
    // Returns the first of the line's closest points, in their stored order, whose time lies in
    // [from, to] with both ends included.
    for (const predict::CentreLinePoint& p : line.Closest()) {
        if (p.time < from || to < p.time) continue;
        PathPoint q = PagePoint(p, zone);
        q.timeText = HundredthsText(p.time, zone);
        return q;
    }
    return std::nullopt;
}

// Copies only the shared settings; title, lines, bands, height and closest point are set by each
// writer.
LeafletPage LeafletBase(const PageSettings& settings)
{
    LeafletPage page;
    page.site = settings.site;
    page.kind = settings.kind;
    page.webAddress = settings.webAddress;
    page.tiles = settings.tiles;
    return page;
}

} // namespace

// The crossing page's title: the program name, the solar or lunar path label, and the local time
// to the second.
std::string CrossingTitle(TransitKind kind, double time)
{
    return std::string("眺穹 ") + (kind == TransitKind::Solar ? "凌日路径 " : "凌月路径 ") +
           platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", time);
}

// The overview title uses the search start and ends with "起".
std::string OverviewTitle(TransitKind kind, double searchStart)
{
    return std::string("眺穹 ") + (kind == TransitKind::Solar ? "凌日路径总览 " : "凌月路径总览 ") +
           platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", searchStart) + " 起";
}

PathBands BandsOf(const predict::ChaserBounds& numbers)
{
    // Rounds to a tenth of a km with a floor of 0.1, so 1.42 gives 1.4 and 0.03 gives 0.1. A
    // non-finite or non-positive value gives 0, which AgeNoticeText treats as no line error.
    const auto tenth = [](double km) {
        return std::isfinite(km) && km > 0 ? std::max(0.1, std::round(km * 10.0) / 10.0) : 0.0;
    };
    return {tenth(0.5 * numbers.widthKm), tenth(numbers.lineUncertaintyKm), numbers.ageDays,
            numbers.timeUncertaintyS};
}

PageResult WriteCrossingMap(const predict::CentreLine& centreLine, double time,
                            const std::filesystem::path& path, const PageSettings& settings,
                            const PathBands& bands)
{
    // Too few points, or no point near time, writes nothing and leaves path untouched.
    if (centreLine.Count() < kMinimumPoints) return PageResult::NothingWritten;
    const auto crossing = FindCrossing(centreLine, time, settings.site.zone);
    if (!crossing) return PageResult::NothingWritten;
    const auto [first, end] = *crossing;
    // A crossing-map key selects the provider page; without one, the Leaflet page is written from
    // the same crossing range.
    if (!settings.crossingMapKey.empty())
        return Save(path, CrossingPageLines(centreLine, first, end, time, settings, bands));
    LeafletPage page = LeafletBase(settings);
    page.title = CrossingTitle(settings.kind, time);
    page.bands = bands;
    page.heightKm = centreLine.HeightKm();
    // The closest approach is sought between the times of this crossing's first and last points.
    page.closest = ClosestBetween(centreLine, centreLine[first].time, centreLine[end - 1].time,
                                  settings.site.zone);
    // A single polyline holds the whole crossing.
    page.lines.emplace_back();
    for (size_t i = first; i < end; ++i)
        page.lines.back().push_back(PagePoint(centreLine[i], settings.site.zone));
    return Save(path, LeafletPageLines(page));
}

PageResult WriteOverviewMap(const predict::CentreLine& centreLine, double searchStart,
                            const std::filesystem::path& path, const PageSettings& settings)
{
    const size_t count = centreLine.Count();
    if (count < kMinimumPoints) return PageResult::NothingWritten;
    // An overview key selects the provider page; otherwise the Leaflet page holds every crossing.
    if (!settings.overviewMapKey.empty())
        return Save(path, OverviewPageLines(centreLine, searchStart, settings));
    LeafletPage page = LeafletBase(settings);
    page.overview = true;
    page.heightKm = centreLine.HeightKm();
    page.title = OverviewTitle(settings.kind, searchStart);
    // Unlike the provider overview, a longitude jump does not start a new line here.
    for (size_t i = 0; i < count; ++i) {
        // A time gap ends a crossing; the page joins the points of one crossing only.
        if (i == 0 || centreLine[i].time - centreLine[i - 1].time > kCrossingGap)
            page.lines.emplace_back();
        page.lines.back().push_back(PagePoint(centreLine[i], settings.site.zone));
    }
    return Save(path, LeafletPageLines(page));
}

} // namespace mappages
