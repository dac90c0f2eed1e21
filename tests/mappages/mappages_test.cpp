#include "mappages/MapPagePath.h"
#include "mappages/MapSettings.h"
#include "mappages/TransitMap.h"

#include "platform/DateValue.h"
#include "platform/Files.h"
#include "tracking/LocalTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using mappages::MapSite;
using mappages::PageResult;
using mappages::TransitKind;
using predict::CentreLine;
using predict::CentreLinePoint;

namespace {

constexpr double kSecond = 1.0 / 86400.0;
const MapSite kSite{116.4, 39.9, {}}; // the pages write UTC times
constexpr const char* kWeb = "http://example.test";

// Settings of a build with both provider keys, so the provider pages are written.
mappages::PageSettings Provider(TransitKind kind = TransitKind::Solar, std::string web = kWeb)
{
    mappages::PageSettings s;
    s.site = kSite;
    s.kind = kind;
    s.webAddress = std::move(web);
    s.crossingMapKey = "crossing-test-key";
    s.overviewMapKey = "overview-test-key";
    s.tiles = {"http://tiles.test/{z}/{x}/{y}.png", "Test tiles"};
    return s;
}

// The same without keys: the Leaflet pages.
mappages::PageSettings Keyless(TransitKind kind = TransitKind::Solar)
{
    mappages::PageSettings s = Provider(kind);
    s.crossingMapKey.clear();
    s.overviewMapKey.clear();
    return s;
}

// A run of n points 0.99 s apart heading north-east, starting at startTime.
void AddRun(CentreLine& line, size_t n, double startTime, double lon = 115.0, double lat = 39.0,
            double dLon = 0.05)
{
    for (size_t i = 0; i < n; ++i) {
        CentreLinePoint p;
        p.longitude = lon + dLon * double(i);
        p.latitude = lat + 0.01 * double(i);
        p.altitude = 35.7 + 0.1 * double(i);
        p.time = tracking::FromDateValue(startTime + 0.99 * kSecond * double(i));
        line.Append(p);
    }
}

double Start()
{
    return platform::EncodeDate(2022, 11, 12) + platform::EncodeTime(18, 30, 5, 0);
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Replaces every "&#xHEX;" with the UTF-8 form of its character.
std::string DecodeRefs(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 3, "&#x") == 0) {
            const size_t semi = text.find(';', i);
            const unsigned long cp = std::stoul(text.substr(i + 3, semi - i - 3), nullptr, 16);
            if (cp < 0x80) {
                out += char(cp);
            } else if (cp < 0x800) {
                out += char(0xC0 | (cp >> 6));
                out += char(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += char(0xE0 | (cp >> 12));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            } else {
                out += char(0xF0 | (cp >> 18));
                out += char(0x80 | ((cp >> 12) & 0x3F));
                out += char(0x80 | ((cp >> 6) & 0x3F));
                out += char(0x80 | (cp & 0x3F));
            }
            i = semi + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80         ? 0
                          : (c >> 5) == 6  ? 1
                          : (c >> 4) == 14 ? 2
                          : (c >> 3) == 30 ? 3
                                           : -1;
        if (extra < 0 || i + size_t(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
        i += size_t(extra) + 1;
    }
    return true;
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class TempDir {
public:
    TempDir()
    {
        path_ = fs::temp_directory_path() /
                ("tq_mappages_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

std::string ReadFile(const fs::path& p)
{
    auto bytes = platform::ReadFileBytes(p);
    return bytes ? *bytes : std::string();
}

// The inline script elements of a page (those without a src attribute).
std::vector<std::string> InlineScripts(const std::string& page)
{
    std::vector<std::string> scripts;
    for (size_t p = page.find("<script>"); p != std::string::npos; p = page.find("<script>", p)) {
        p += 8;
        const size_t end = page.find("</script>", p);
        if (end == std::string::npos) break;
        scripts.push_back(page.substr(p, end - p));
        p = end;
    }
    return scripts;
}

// Every "&#x" begins upper-case hex digits closed by ';'.
bool ReferencesWellFormed(const std::string& page)
{
    for (size_t p = page.find("&#x"); p != std::string::npos; p = page.find("&#x", p + 1)) {
        size_t q = p + 3;
        while (q < page.size() && std::isxdigit(static_cast<unsigned char>(page[q])) &&
               !std::islower(static_cast<unsigned char>(page[q])))
            ++q;
        if (q == p + 3 || q >= page.size() || page[q] != ';') return false;
    }
    return true;
}

// Per batch of a crossing page: the points pushed and the labels drawn.
struct BatchShape {
    std::vector<size_t> points, labels;
};
BatchShape ShapeOf(const std::string& page)
{
    BatchShape s;
    for (size_t b = 0;; ++b) {
        const std::string B = std::to_string(b);
        const size_t begin = page.find("var points" + B + "=[];");
        if (begin == std::string::npos) break;
        const size_t end = page.find("convertor" + B + ".translate(", begin);
        const std::string part = page.substr(begin, end - begin);
        s.points.push_back(CountOf(part, "points" + B + ".push(new BMapGL.Point("));
        s.labels.push_back(CountOf(part, "= new BMapGL.Label('"));
    }
    return s;
}

bool NodeAvailable()
{
    return std::system("node --version > /dev/null 2>&1") == 0;
}

// node --check on the text; the message is node's complaint when it fails.
bool ScriptParses(const std::string& script, const fs::path& dir, std::string& message)
{
    const fs::path js = dir / "page_script.js";
    const fs::path log = dir / "node.log";
    {
        std::ofstream out(js, std::ios::binary);
        out << script;
    }
    const std::string cmd = "node --check '" + js.string() + "' > '" + log.string() + "' 2>&1";
    const bool ok = std::system(cmd.c_str()) == 0;
    message = ReadFile(log);
    return ok;
}

} // namespace

// Batches of ten points that share their last point with the next batch; each batch labels
// all its points but the last.
TEST(CrossingPage, BatchesAndLabels)
{
    struct Case {
        size_t n;
        std::vector<size_t> points, labels;
    };
    const std::vector<Case> cases = {
        {1, {1}, {0}},
        {2, {2}, {1}},
        {10, {10}, {9}},
        {11, {10, 2}, {9, 1}},
        {19, {10, 10}, {9, 9}},
        {20, {10, 10, 2}, {9, 9, 1}},
        {21, {10, 10, 3}, {9, 9, 2}},
    };
    for (const auto& c : cases) {
        CentreLine line;
        AddRun(line, c.n, Start());
        const std::string page =
            Join(mappages::CrossingPageLines(line, 0, c.n, Start(), Provider(TransitKind::Solar)));
        const BatchShape shape = ShapeOf(page);
        EXPECT_EQ(shape.points, c.points) << "n=" << c.n;
        EXPECT_EQ(shape.labels, c.labels) << "n=" << c.n;
        EXPECT_EQ(CountOf(page, "new BMapGL.Polyline(data.points"), c.points.size()) << c.n;
        EXPECT_EQ(mappages::BatchCount(c.n), c.points.size());
    }
}

// Label and circle names are the points' indexes in the whole centre line, the array slots
// of the callbacks are indexes within the crossing, and the second batch starts with the
// first batch's last point.
TEST(CrossingPage, IndexesOfACrossingInsideTheLine)
{
    CentreLine line;
    AddRun(line, 5, Start());
    AddRun(line, 11, Start() + 600 * kSecond, 100.0, 30.0, 0.25);
    const auto lines =
        mappages::CrossingPageLines(line, 5, 16, Start(), Provider(TransitKind::Lunar));
    const std::string page = Join(lines);

    EXPECT_NE(page.find("var circle5  = new BMapGL.Circle(data.points[0], 2,"), std::string::npos);
    EXPECT_NE(page.find("var label13= new BMapGL.Label("), std::string::npos);
    EXPECT_NE(page.find("var label14= new BMapGL.Label('2022/11/12 18:40:13 36', opts14 );"),
              std::string::npos); // 18:40:05 + 9 * 0.99 s, 35.7 + 0.9 degrees truncated
    EXPECT_EQ(page.find("var label15"), std::string::npos);
    EXPECT_EQ(page.find("var label4"), std::string::npos);
    EXPECT_NE(page.find("jindu_c[9+i]=jindu_s[9+i]-data.points[i].lng"), std::string::npos);
    EXPECT_NE(page.find("weidu_d[0+i]=data.points[i].lat"), std::string::npos);
    EXPECT_NE(page.find("points1.push(new BMapGL.Point(102.25,30.09));"), std::string::npos);
    EXPECT_NE(page.find("points0.push(new BMapGL.Point(102.25,30.09));"), std::string::npos);

    const std::string lons = "100,100.25,100.5,100.75,101,101.25,101.5,101.75,102,102.25,102.5";
    const std::string lats = "30,30.01,30.02,30.03,30.04,30.05,30.06,30.07,30.08,30.09,30.1";
    for (const char* name : {"jindu_c", "jindu_d", "jindu_s"})
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "var " + std::string(name) + "=[" + lons + "];"),
            lines.end())
            << name;
    for (const char* name : {"weidu_c", "weidu_d", "weidu_s"})
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "var " + std::string(name) + "=[" + lats + "]"),
            lines.end())
            << name;

    // Centred on the site, with the marker at its WGS-84 position.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "map.centerAndZoom(new BMapGL.Point(116.4,39.9), 8);"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "var mpoint=new BMapGL.Point(116.4,39.9);"),
              lines.end());
    EXPECT_EQ(lines.back(), "</script>");
}

// Every inline script of every page variant must parse, or the browser shows an empty map.
TEST(Pages, ScriptsAreValidJavaScript)
{
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    TempDir dir;
    CentreLine line;
    AddRun(line, 1, Start());
    AddRun(line, 10, Start() + 100 * kSecond);
    AddRun(line, 20, Start() + 200 * kSecond, 179.5, -10.0); // crosses the antimeridian
    // Wrap the longitudes of the third run into -180..180 as the trace gives them.
    CentreLine wrapped;
    for (const auto& p : line.Points()) {
        CentreLinePoint q = p;
        if (q.longitude > 180) q.longitude -= 360;
        wrapped.Append(q);
    }
    std::vector<std::pair<std::string, std::string>> pages = {
        {"one point",
         Join(mappages::CrossingPageLines(wrapped, 0, 1, Start(), Provider(TransitKind::Solar)))},
        {"ten points lunar",
         Join(mappages::CrossingPageLines(wrapped, 1, 11, Start(), Provider(TransitKind::Lunar)))},
        {"twenty points",
         Join(mappages::CrossingPageLines(wrapped, 11, 31, Start(), Provider(TransitKind::Solar)))},
        {"overview", Join(mappages::OverviewPageLines(wrapped, Start(), Provider()))},
        {"odd address", Join(mappages::CrossingPageLines(
                            wrapped, 1, 11, Start(),
                            Provider(TransitKind::Solar, "http://x.test/a\"b</script>\\")))},
    };
    std::string complaint;
    ASSERT_FALSE(ScriptParses("var a = [1,2", dir.path(), complaint)) << "the check itself";
    for (const auto& [name, page] : pages) {
        const auto scripts = InlineScripts(page);
        ASSERT_EQ(scripts.size(), 1u) << name;
        std::string message;
        EXPECT_TRUE(ScriptParses(scripts[0], dir.path(), message)) << name << "\n" << message;
    }
}

// The fixed Chinese texts appear only as upper-case hexadecimal references, except the
// label font name, and decode to the texts the user must read.
TEST(Pages, CharacterReferencesDecodeToTheTexts)
{
    CentreLine line;
    AddRun(line, 4, Start());
    const std::string solar =
        Join(mappages::CrossingPageLines(line, 0, 4, Start(), Provider(TransitKind::Solar)));
    const std::string lunar =
        Join(mappages::CrossingPageLines(line, 0, 4, Start(), Provider(TransitKind::Lunar)));
    const std::string overview = Join(mappages::OverviewPageLines(line, Start(), Provider()));

    for (const std::string* page : {&solar, &lunar, &overview}) {
        std::string rest = *page;
        for (size_t p; (p = rest.find("fontFamily: '微软雅黑'")) != std::string::npos;)
            rest.erase(p, std::string("fontFamily: '微软雅黑'").size());
        for (char c : rest) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << "raw non-ASCII";
        EXPECT_TRUE(ReferencesWellFormed(*page));
    }
    EXPECT_EQ(CountOf(solar, "fontFamily: '微软雅黑'"), 3u);

    const std::string s = DecodeRefs(solar), l = DecodeRefs(lunar), o = DecodeRefs(overview);
    EXPECT_NE(s.find("font-family: \"微软雅黑\";}"), std::string::npos);
    EXPECT_NE(
        s.find(
            " <div ><b><font color=\"#0000FF\">放大地图，在地图上凌日地点轨迹上找到合适的观测点，"
            "然后点击鼠标左键，经纬度会出现在后面的编辑框里，需要整体复制粘贴到软件里使用</font></"
            "b>\n"),
        std::string::npos);
    EXPECT_NE(s.find("<font color=\"#0000FF\">手机上点击定位标记可以打开百度地图APP进行导航到观测点"
                     "(可以通过微信等把此htm文件传到手机用浏览器打开)</font></b>\n"),
              std::string::npos);
    EXPECT_NE(
        s.find(
            "\n出发前往观测点前请再次刷新预报 眺穹之空间站追踪软件<a href=\"http://example.test\""
            ";target=\"_blank\">http://example.test</a></div>\n"),
        std::string::npos);
    EXPECT_NE(s.find("\n\t    title : \"重要提示读后再关闭\" ,\n"), std::string::npos);
    EXPECT_NE(
        s.find("\nvar lrtstext=\"1.空间站凌日适合有专门设备和经验的天文爱好者拍摄<br>"
               "2.拍摄凌日必须在望远镜或相机镜头端加装专门的巴德膜，并确保安装牢固<br>"
               "3.任何情况下都不要直接用肉眼或普通望远镜直接看太阳,严重将导致失明!!!<br>"
               "4.出发前往拍摄点前请用 眺穹之空间站追踪软件(http://example.test) 刷新凌日预报<br>"
               "5.轨道参数没有及时更新等意外情况有可能会导致预报不准,只推荐距离近的凌日凌月。"
               "软件里一些距离远的凌日凌月预报用于熟悉软件操作\";\n"),
        std::string::npos);
    EXPECT_NE(
        l.find("\nvar lrtstext=\"1.出发前往拍摄点前请用 眺穹之空间站追踪软件(http://example.test) "
               "刷新预报<br>2.轨道参数没有及时更新等意外情况有可能会导致预报不准,"
               "只推荐距离近的凌日凌月。"
               "软件里一些距离远的凌日凌月预报用于熟悉软件操作\";\n"),
        std::string::npos);
    EXPECT_NE(
        o.find("\n <div >放大地图，在地图上凌日地点轨迹上找到合适的观测点，然后点击鼠标左键，"
               "经纬度会出现右侧的编辑框里，可以复制使用<input type=\"text\" id=\"lnglatStr\" "
               "value=\"\"/></div>\n"),
        std::string::npos);
    EXPECT_NE(o.find("                text: \"2022/11/12 18:30:05 35度\",\n"), std::string::npos);
}

// The overview page starts a new line at a time gap and where the track jumps across the
// antimeridian, labelling both ends of every break; the closing label carries no unit.
TEST(OverviewPage, BreaksLinesAtGapsAndTheAntimeridian)
{
    CentreLine line;
    AddRun(line, 3, Start(), 100.0, 20.0);                         // points 0-2
    AddRun(line, 3, Start() + 2 * 0.99 * kSecond + 10.5 * kSecond, // gap of 10.5 s
           179.7, 21.0);                                           // points 3-5
    for (int i = 0; i < 3; ++i) {                                  // points 6-8, no time gap
        CentreLinePoint p;
        p.longitude = i == 0 ? 179.9 : -179.95 + 0.05 * (i - 1);
        p.latitude = -5;
        p.altitude = 12.9;
        p.time = line[line.Count() - 1].time.AddSeconds(0.99);
        line.Append(p);
    }
    const auto lines = mappages::OverviewPageLines(line, Start(), Provider());
    const std::string page = Join(lines);

    EXPECT_EQ(DecodeRefs(lines[4]), "    <title>眺穹 凌日路径总览 2022-11-12 18:30:05 起</title>");
    EXPECT_NE(page.find("map.centerAndZoom(new T.LngLat(116.4, 39.9), zoom);"), std::string::npos);
    // A gap of 9.5 s would not break: only two breaks here, so three lines.
    EXPECT_EQ(CountOf(page, "= new T.Polyline(points"), 3u);
    EXPECT_EQ(CountOf(page, "points0.push("), 3u);
    EXPECT_EQ(CountOf(page, "points1.push("), 4u); // 179.7, 179.75, 179.8 and 179.9
    EXPECT_EQ(CountOf(page, "points2.push("), 2u);
    EXPECT_NE(page.find("              points1.push(new T.LngLat(179.9,-5))\n"
                        "            var latlng3 = new T.LngLat(179.9,-5);"),
              std::string::npos);
    EXPECT_NE(page.find("            var latlng4 = new T.LngLat(-179.95,-5);"), std::string::npos);
    EXPECT_NE(page.find("            map.addOverLay(line1);\n            points2 = [];\n"),
              std::string::npos);
    // Labels: the first point, two per break, and the closing one numbered with the line.
    EXPECT_EQ(CountOf(page, "= new T.Label({"), 6u);
    EXPECT_NE(page.find("            var latlng2 = new T.LngLat(-179.9,-5);\n"
                        "            var label2 = new T.Label({\n"
                        "                text: \"2022/11/12 18:30:22 12\",\n"),
              std::string::npos);
    EXPECT_NE(page.find("            var line2 = new T.Polyline(points2);\n"
                        "            map.addOverLay(line2);\n"
                        "        }\n"),
              std::string::npos);
}

TEST(WriteMaps, ChoosesTheCrossingAtTheTimeAndWritesUtf8)
{
    TempDir dir;
    CentreLine line;
    AddRun(line, 4, Start(), 110.0, 30.0);
    AddRun(line, 5, Start() + 3 * 0.99 * kSecond + 9.5 * kSecond, 111.0, 31.0); // joined
    AddRun(line, 6, Start() + 120 * kSecond, 120.0, 40.0);
    const fs::path path = dir.path() / "page.htm";

    // A time within 10 s of the third run's second point.
    ASSERT_EQ(mappages::WriteCrossingMap(line, Start() + 125 * kSecond, path, Provider()),
              PageResult::Written);
    std::string bytes = ReadFile(path);
    EXPECT_TRUE(IsValidUtf8(bytes));
    EXPECT_EQ(bytes.rfind("<!DOCTYPE html>\r\n", 0), 0u); // no byte-order mark
    EXPECT_NE(bytes.find("var jindu_s=[120,120.05,120.1,120.15,120.2,120.25];\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("fontFamily: '\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91'"),
              std::string::npos); // 微软雅黑 in UTF-8
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "</script>\r\n");

    // Points less than 10 s apart belong to one crossing, found from any of its points.
    ASSERT_EQ(
        mappages::WriteCrossingMap(line, Start() + 3 * kSecond, path, Provider(TransitKind::Lunar)),
        PageResult::Written);
    bytes = ReadFile(path);
    EXPECT_NE(bytes.find("var jindu_s=[110,110.05,110.1,110.15,111,111.05,111.1,111.15,111.2];"),
              std::string::npos);

    ASSERT_EQ(mappages::WriteOverviewMap(line, Start(), path, Provider()), PageResult::Written);
    bytes = ReadFile(path);
    EXPECT_NE(bytes.find("T.Map('mapDiv')"), std::string::npos);
    EXPECT_EQ(CountOf(bytes, ".push(new T.LngLat("), line.Count());
}

TEST(WriteMaps, NothingWrittenWithoutACrossing)
{
    TempDir dir;
    const fs::path path = dir.path() / "page.htm";
    for (const auto& settings : {Provider(), Keyless()}) {
        CentreLine two;
        AddRun(two, 2, Start());
        EXPECT_EQ(mappages::WriteCrossingMap(two, Start(), path, settings),
                  PageResult::NothingWritten);
        EXPECT_EQ(mappages::WriteOverviewMap(two, Start(), path, settings),
                  PageResult::NothingWritten);

        CentreLine line;
        AddRun(line, 5, Start());
        EXPECT_EQ(mappages::WriteCrossingMap(line, Start() + 14.5 * kSecond, path, settings),
                  PageResult::NothingWritten); // last point at 3.96 s: 10.54 s away
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A page that cannot be saved is reported and leaves nothing behind, not even a temporary file.
TEST(WriteMaps, FailedSaveReportsAndWritesNothing)
{
    TempDir dir;
    CentreLine line;
    AddRun(line, 5, Start());
    std::ofstream(dir.path() / "plain.txt") << "x";

    std::vector<fs::path> bad = {dir.path() / "missing" / "page.htm",
                                 dir.path() / "plain.txt" / "page.htm"};
    const fs::path readOnly = dir.path() / "readonly";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // Root writes anywhere, and on Windows these bits do not bar new files: only where the
    // folder really refuses a file is it a case.
    const fs::path probe = readOnly / "probe";
    if (std::ofstream(probe))
        fs::remove(probe);
    else
        bad.push_back(readOnly / "page.htm");

    for (const auto& path : bad) {
        for (const auto& settings : {Provider(), Keyless()}) {
            EXPECT_EQ(mappages::WriteCrossingMap(line, Start(), path, settings),
                      PageResult::SaveFailed)
                << path;
            EXPECT_EQ(mappages::WriteOverviewMap(line, Start(), path, settings),
                      PageResult::SaveFailed)
                << path;
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plain.txt", "readonly"}));
    EXPECT_STREQ(mappages::kSaveFailedMessage, "保存网页文件失败");
}

TEST(MapPagePath, SafeNamesInTheDocumentsFolder)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    const Case cases[] = {
        {"中国空间站", "中国空间站"},
        {"ISS (ZARYA)", "ISS (ZARYA)"},
        {"../../etc/passwd", "____etc_passwd"},
        {"a\\b/c", "a_b_c"},
        {"C:x*?\"<>|", "C_x______"},
        {"x...y", "x_y"},
        {"v1.2", "v1.2"},
        {"tab\there\nnew\x7F", "tab_here_new_"},
        {"CSS: \"天和\" <1|2>?*", "CSS_ _天和_ _1_2___"}, // what Windows forbids
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mappages::SafeFileNamePart(c.name), c.safe) << c.name;

    // Long names are cut without splitting a character.
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "天";
    const std::string cut = mappages::SafeFileNamePart(longName);
    EXPECT_LE(cut.size(), 120u);
    EXPECT_EQ(cut.size() % 3, 0u);
    EXPECT_TRUE(IsValidUtf8(cut));

    const double day = platform::EncodeDate(2022, 3, 7) + platform::EncodeTime(23, 59, 59, 0);
    EXPECT_EQ(mappages::MapPageFileName("中国空间站", TransitKind::Solar, day),
              "中国空间站凌日路径地图2022-03-07.htm");
    EXPECT_EQ(mappages::MapPageFileName("a/b", TransitKind::Lunar, day),
              "a_b凌月路径地图2022-03-07.htm");

    // The folder goes in and the path comes out as UTF-8 text, as the window hands them, in
    // the system's separators since the user is shown it.
    TempDir dir;
    const std::string folder = platform::PathToUtf8(dir.path());
    const auto native = [](const std::string& utf8) {
        return platform::PathToUtf8(platform::PathFromUtf8(utf8).make_preferred());
    };
    const std::string path =
        mappages::MapPagePath(folder + "/", "中国空间站", TransitKind::Lunar, day);
    EXPECT_EQ(path, native(folder + "/眺穹/中国空间站凌月路径地图2022-03-07.htm"));
    EXPECT_TRUE(fs::is_directory(platform::PathFromUtf8(folder + "/眺穹")));
    // An existing folder is fine, and the page can be written there.
    CentreLine line;
    AddRun(line, 3, day - 0.01);
    EXPECT_EQ(mappages::WriteCrossingMap(line, day - 0.01,
                                         platform::PathFromUtf8(mappages::MapPagePath(
                                             folder, "中国空间站", TransitKind::Lunar, day)),
                                         Keyless(TransitKind::Lunar)),
              PageResult::Written);
    EXPECT_TRUE(fs::exists(platform::PathFromUtf8(path)));
    // A new account without a documents folder: it is made together with 眺穹/.
    const std::string documents = folder + "/none/Documents";
    EXPECT_EQ(mappages::MapPageFolder(documents), native(documents + "/眺穹/"));
    EXPECT_TRUE(fs::is_directory(platform::PathFromUtf8(documents + "/眺穹")));
    // Where no folder can be made (a file stands in the way), the save fails later.
    std::ofstream(dir.path() / "file") << "x";
    EXPECT_EQ(mappages::MapPageFolder(folder + "/file"), native(folder + "/file/眺穹/"));
}

// With keys set, the keys in the provider pages are the configured ones, the titles name
// the program and the crossing, and the site marker is converted like the line.
TEST(ProviderPages, KeysTitlesAndTheConvertedSite)
{
    CentreLine line;
    AddRun(line, 12, Start());
    const std::string crossing =
        Join(mappages::CrossingPageLines(line, 0, 12, Start() + 5 * kSecond, Provider()));
    const std::string overview = Join(mappages::OverviewPageLines(line, Start(), Provider()));
    EXPECT_NE(crossing.find("?type=webgl&v=1.0&ak=crossing-test-key\"></script>"),
              std::string::npos);
    EXPECT_NE(overview.find("?v=4.0&tk=overview-test-key\"></script>"), std::string::npos);
    EXPECT_NE(DecodeRefs(crossing).find("<title>眺穹 凌日路径 2022-11-12 18:30:10</title>"),
              std::string::npos);
    EXPECT_NE(DecodeRefs(Join(mappages::CrossingPageLines(line, 0, 12, Start(),
                                                          Provider(TransitKind::Lunar))))
                  .find("<title>眺穹 凌月路径 2022-11-12 18:30:05</title>"),
              std::string::npos);
    // The site marker takes the converted position unless a click has moved it already.
    EXPECT_NE(crossing.find("siteConvertor.translate([new BMapGL.Point(116.4,39.9)], "
                            "COORDINATES_WGS84, COORDINATES_BD09, function (data){\n"
                            "if(data.status === 0 && !lianjie) {\nmpoint=data.points[0];\n"
                            "marker.setPosition(mpoint);\n"),
              std::string::npos);
}

// The keyless page carries Leaflet inline, loads nothing but tiles, stays ASCII, and holds
// the points, the texts and (when given) the band widths.
TEST(LeafletPages, SelfContainedWithThePointsAndTexts)
{
    TempDir dir;
    CentreLine line;
    AddRun(line, 4, Start(), 110.0, 30.0);
    AddRun(line, 3, Start() + 60 * kSecond, 111.0, 31.0);
    const fs::path crossing = dir.path() / "c.htm", overview = dir.path() / "o.htm",
                   bands = dir.path() / "b.htm";
    ASSERT_EQ(mappages::WriteCrossingMap(line, Start() + 61 * kSecond, crossing, Keyless()),
              PageResult::Written);
    ASSERT_EQ(mappages::WriteOverviewMap(line, Start(), overview, Keyless(TransitKind::Lunar)),
              PageResult::Written);
    ASSERT_EQ(mappages::WriteCrossingMap(line, Start(), bands, Keyless(), {3.5, 12}),
              PageResult::Written);
    const std::string c = ReadFile(crossing), o = ReadFile(overview), b = ReadFile(bands);

    for (const std::string* page : {&c, &o, &b}) {
        for (char ch : *page) ASSERT_EQ(static_cast<unsigned char>(ch) & 0x80, 0) << "non-ASCII";
        EXPECT_EQ(CountOf(*page, "<script src"), 0u); // no script from elsewhere
        EXPECT_EQ(CountOf(*page, "<link"), 0u);       // nor a style sheet
        EXPECT_NE(page->find("L.map('map'"), std::string::npos);
        EXPECT_NE(page->find(".leaflet-container"), std::string::npos); // Leaflet's style
        EXPECT_NE(page->find("tiles: \"http://tiles.test/{z}/{x}/{y}.png\","), std::string::npos);
        EXPECT_EQ(page->find("BMapGL"), std::string::npos);
        EXPECT_EQ(page->find("crossing-test-key"), std::string::npos);
    }
    const std::string cd = DecodeRefs(c), od = DecodeRefs(o);
    EXPECT_NE(cd.find("<title>眺穹 凌日路径 2022-11-12 18:31:06</title>"), std::string::npos);
    EXPECT_NE(od.find("<title>眺穹 凌月路径总览 2022-11-12 18:30:05 起</title>"),
              std::string::npos);
    // The crossing page: the crossing's three points as one line; the overview: both runs.
    // Each point: place, the label's rounded degrees, time, the body's azimuth and altitude.
    EXPECT_NE(c.find("lines: [\n[[111,31,36,\"2022/11/12 18:31:05\",0,35.7],\n[111.05,31.01,36,"),
              std::string::npos);
    EXPECT_EQ(CountOf(c, "\"2022/11/12 18:3"), 3u);
    EXPECT_EQ(CountOf(o, "\"2022/11/12 18:3"), 7u);
    EXPECT_NE(o.find(",0,36]],\n[[111,31,"), std::string::npos); // a new line at the time gap
    EXPECT_NE(c.find("pathHalfWidthKm: 0,\nuncertaintyHalfWidthKm: 0,"), std::string::npos);
    EXPECT_NE(b.find("pathHalfWidthKm: 3.5,\nuncertaintyHalfWidthKm: 12,"), std::string::npos);

    EXPECT_NE(cd.find("放大地图，在地图上凌日地点轨迹上找到合适的观测点，然后点击鼠标左键，"
                      "经纬度会出现在后面的编辑框里，需要整体复制粘贴到软件里使用"),
              std::string::npos);
    EXPECT_NE(cd.find("手机上点击定位标记可以打开百度地图APP进行导航到观测点"
                      "(可以通过微信等把此htm文件传到手机用浏览器打开)"),
              std::string::npos);
    EXPECT_NE(cd.find("出发前往观测点前请再次刷新预报 眺穹之空间站追踪软件<a "
                      "href=\"http://example.test\" target=\"_blank\">"),
              std::string::npos);
    EXPECT_NE(cd.find("<h3>重要提示读后再关闭</h3>"), std::string::npos);
    EXPECT_NE(cd.find("3.任何情况下都不要直接用肉眼或普通望远镜直接看太阳,严重将导致失明!!!"),
              std::string::npos);
    EXPECT_NE(od.find("经纬度会出现右侧的编辑框里，可以复制使用"), std::string::npos);
    EXPECT_EQ(od.find("id=\"notice\""), std::string::npos);
    EXPECT_NE(c.find("'FZ(0,0)'"), std::string::npos);
}

// The page knows the height its line was traced at (the box starts there) and draws the
// crossing's own closest approach, timed to the hundredth, beside the one-second points.
TEST(LeafletPages, GroundHeightAndTheClosestApproach)
{
    TempDir dir;
    CentreLine line;
    AddRun(line, 4, Start(), 110.0, 30.0);
    AddRun(line, 3, Start() + 60 * kSecond, 111.0, 31.0);
    line.SetHeightKm(2.26);
    const auto closest = [&](double seconds, double lon) {
        CentreLinePoint p;
        p.longitude = lon;
        p.latitude = 31.005;
        p.altitude = 43.7;
        p.azimuth = 152.5;
        p.time = tracking::FromDateValue(Start() + seconds * kSecond);
        line.AddClosest(p);
    };
    closest(1.2, 110.06);    // the first crossing's
    closest(60.995, 111.03); // the second's: 18:31:05.995 reads 18:31:06.00
    const fs::path path = dir.path() / "c.htm";
    ASSERT_EQ(mappages::WriteCrossingMap(line, Start() + 61 * kSecond, path, Keyless()),
              PageResult::Written);
    const std::string c = ReadFile(path);
    EXPECT_NE(c.find("heightKm: 2.26,\nclosest: [111.03,31.005,44,\"2022/11/12 18:31:06.00\","
                     "152.5,43.7],"),
              std::string::npos);
    EXPECT_NE(c.find("id=\"groundHeight\" step=\"0.01\" min=\"-0.5\" max=\"9\" value=\"2.26\""),
              std::string::npos);
    EXPECT_NE(DecodeRefs(c).find("中心线按此地面海拔画出：站得越高，中心线越偏向太阳方向"),
              std::string::npos);

    // Without a closest approach in the crossing (the overview, or a bare line) none is drawn.
    CentreLine bare;
    AddRun(bare, 4, Start());
    ASSERT_EQ(mappages::WriteCrossingMap(bare, Start(), path, Keyless()), PageResult::Written);
    EXPECT_NE(ReadFile(path).find("heightKm: 0,\nclosest: null,"), std::string::npos);
}

// Every inline script of the keyless pages parses, Leaflet's own included.
TEST(LeafletPages, ScriptsAreValidJavaScript)
{
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    TempDir dir;
    CentreLine line;
    AddRun(line, 5, Start());
    mappages::PageSettings odd = Keyless();
    odd.webAddress = "http://x.test/a\"b</script>\\";
    odd.tiles = {"http://t.test/{z}/{x}/{y}.png?a=\"</script>", "<b>\"tiles\"</b>\\"};
    const fs::path path = dir.path() / "page.htm";
    for (const auto& settings : {Keyless(), odd}) {
        for (bool overview : {false, true}) {
            ASSERT_EQ(overview ? mappages::WriteOverviewMap(line, Start(), path, settings)
                               : mappages::WriteCrossingMap(line, Start(), path, settings),
                      PageResult::Written);
            const auto scripts = InlineScripts(ReadFile(path));
            ASSERT_EQ(scripts.size(), 2u);
            for (const auto& script : scripts) {
                std::string message;
                EXPECT_TRUE(ScriptParses(script, dir.path(), message)) << message;
            }
        }
    }
}

// A build without a web address: the pages keep their sentences but name and link no site.
TEST(MapPages, WithoutAWebAddressNameNoSite)
{
    TempDir dir;
    CentreLine line;
    AddRun(line, 5, Start());
    const fs::path path = dir.path() / "page.htm";
    for (TransitKind kind : {TransitKind::Solar, TransitKind::Lunar}) {
        mappages::PageSettings provider = Provider(kind, "");
        mappages::PageSettings keyless = provider;
        keyless.crossingMapKey.clear();
        keyless.overviewMapKey.clear();
        for (const auto& settings : {provider, keyless}) {
            ASSERT_EQ(mappages::WriteCrossingMap(line, Start(), path, settings),
                      PageResult::Written);
            const std::string page = DecodeRefs(ReadFile(path));
            EXPECT_NE(page.find("出发前往观测点前请再次刷新预报 眺穹之空间站追踪软件</div>"),
                      std::string::npos);
            const char* refresh =
                kind == TransitKind::Solar ? " 刷新凌日预报<br>" : " 刷新预报<br>";
            EXPECT_NE(page.find(std::string("请用 眺穹之空间站追踪软件") + refresh),
                      std::string::npos);
            EXPECT_EQ(page.find("href=\"\""), std::string::npos);
            EXPECT_EQ(page.find("软件()"), std::string::npos);
        }
    }
}

TEST(MapSettingsFile, OverridesTheTilesLineByLine)
{
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
        const char* url;
        const char* attribution;
        size_t problems;
    };
    const Case cases[] = {
        {"no file", nullptr, "http://a.test/{z}/{x}/{y}.png", "A", 0},
        {"both",
         "\xEF\xBB\xBF# comment\r\n\r\ntiles = https://b.test/{z}/{x}/{y}.png \r\n"
         "attribution=&copy; B\r\n",
         "https://b.test/{z}/{x}/{y}.png", "&copy; B", 0},
        {"bad url kept out", "tiles=ftp://c.test/{z}/{x}/{y}.png\nattribution=C\n",
         "http://a.test/{z}/{x}/{y}.png", "C", 1},
        {"missing y", "tiles=https://c.test/{z}/{x}.png\n", "http://a.test/{z}/{x}/{y}.png", "A",
         1},
        {"quote in url", "tiles=https://c.test/{z}/{x}/{y}.png\"\n",
         "http://a.test/{z}/{x}/{y}.png", "A", 1},
        {"unknown lines", "tile=https://c.test/{z}/{x}/{y}.png\njust text\n",
         "http://a.test/{z}/{x}/{y}.png", "A", 2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.text) std::ofstream(dir.path() / "ditu.dat", std::ios::binary) << c.text;
        mappages::TileSource tiles{"http://a.test/{z}/{x}/{y}.png", "A"};
        const auto problems = mappages::ApplyMapSettingsFile(dir.path(), tiles);
        EXPECT_EQ(tiles.urlTemplate, c.url) << c.name;
        EXPECT_EQ(tiles.attribution, c.attribution) << c.name;
        EXPECT_EQ(problems.size(), c.problems) << c.name;
        for (const auto& p : problems) EXPECT_EQ(p.rfind("ditu.dat ", 0), 0u) << p;
    }
}
