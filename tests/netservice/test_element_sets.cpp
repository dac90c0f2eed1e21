#include "netservice/ElementDownload.h"
#include "netservice/ElementSets.h"
#include "netservice/ShippedElements.h"
#include "orbit/Tle.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "server/Publish.h"
#include "tests/netservice/LoopbackServer.h"
#include "tracking/TrackingState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

using namespace netservice;
namespace fs = std::filesystem;

namespace {

const std::string kTleDir = std::string(TQ_FIXTURE_DIR) + "/tle/";

std::string Fixture(const std::string& name)
{
    return platform::ReadFileBytes(kTleDir + name).value();
}

// The first 68 columns of a line with its checksum appended.
std::string Sum(std::string line68)
{
    line68.resize(68, ' ');
    return line68 + char('0' + ElementChecksum(line68));
}

// 2026-05-23 sets of both stations (css.txt, others.txt) and the 2026-09-18 station set.
const std::string kCssOld1 = "1 48274U 21035A   26143.84595380  .00015119  00000+0  18668-3 0  9992";
const std::string kCssOld2 = "2 48274  41.4681 110.0180 0011089 269.2332  90.7236 15.59764195289365";
const std::string kCssNew1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
const std::string kCssNew2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
const std::string kIssOld1 = "1 25544U 98067A   26143.80969095  .00007235  00000+0  13771-3 0  9990";
const std::string kIssOld2 = "2 25544  51.6325  60.7811 0007520  90.7634 269.4217 15.49334650567975";

// A kjz.dat of the two stations, LF line ends on purpose: bytes other than the element
// lines must survive as they are.
std::string ElementFile(const std::string& css1, const std::string& css2)
{
    return *platform::Utf8ToGbk("中国空间站\r\n-2.0\r\n50\r\n" + css1 + "\r\n" + css2 +
                                "\r\nCelesTrak\r\n\r\n国际空间站\n-3.9\n109\n" + kIssOld1 +
                                "\n" + kIssOld2 + "\nCelesTrak\n\n");
}

std::vector<std::string> Lines(const std::string& gbk)
{
    auto lines = platform::SplitLines(gbk);
    for (auto& l : lines) l = platform::GbkToUtf8(l);
    return lines;
}

TargetUpdate StationTarget()
{
    return TargetsOf(Lines(ElementFile(kCssOld1, kCssOld2)))[0];
}

int AcceptAll(const std::vector<std::string>&, int)
{
    return 1;
}

class ElementFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("tq_elements_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path File() const { return dir_ / "kjz.dat"; }
    std::string Bytes() const { return platform::ReadFileBytes(File()).value_or(""); }
    fs::path dir_;
};

} // namespace

TEST(ElementText, ReadsThePublishedFormsAndNamesTheBadLine)
{
    const auto snapshot = ParseElementText(Fixture("stations_snapshot.tle"));
    ASSERT_EQ(snapshot.error, "");
    ASSERT_EQ(snapshot.sets.size(), 25u);
    EXPECT_EQ(snapshot.sets[0].name, "ISS (ZARYA)"); // padding and CR trimmed
    EXPECT_EQ(snapshot.sets[0].catnr, 25544u);
    EXPECT_EQ(snapshot.sets[0].lineNumber, 2);
    EXPECT_EQ(ParseElementText(Fixture("../css_week.tle")).sets.size(), 17u);

    // Two-line sets, blank lines between, no end of line after the last.
    const auto bare = ParseElementText(kCssOld1 + "\r\n" + kCssOld2 + "\n\n" + kIssOld1 + "\n" + kIssOld2);
    ASSERT_EQ(bare.sets.size(), 2u);
    EXPECT_EQ(bare.sets[1].name, "");
    EXPECT_EQ(bare.sets[1].lineNumber, 4);

    std::string broken = kIssOld2;
    broken[20] = broken[20] == '1' ? '2' : '1';
    const struct {
        std::string text, error;
    } cases[] = {
        {"ISS\n" + kIssOld1 + "\n" + broken + "\n", "第3行校验和错误"},
        {"ISS\n" + kIssOld1 + "\n", "第3行应为轨道根数第二行"},
        {kIssOld2 + "\n", "第1行前缺少轨道根数第一行"},
        {"ISS\n" + kIssOld1.substr(0, 60) + "\n" + kIssOld2 + "\n", "第2行长度为60个字符，应为69"},
        {"ISS\nname again\n", "第2行应为轨道根数第一行"},
    };
    for (const auto& c : cases) {
        const auto r = ParseElementText(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_TRUE(r.sets.empty());
    }
}

TEST(ElementText, EverySetThatCouldStopTheProgramIsRefused)
{
    EXPECT_EQ(ElementSetFault(kCssNew1, kCssNew2), "");
    const struct {
        const char* what;
        std::string line1, line2;
    } cases[] = {
        // Found by fuzzing the data-server reply; each was once saved and then stopped
        // every start.
        {"epoch field read as a huge exponent", Sum(kCssNew1.substr(0, 18) + "269E+300773936" + kCssNew1.substr(32, 36)), kCssNew2},
        {"letters in the inclination columns", kCssNew1, Sum(kCssNew2.substr(0, 8) + " 4x.4677" + kCssNew2.substr(16, 52))},
        {"day of year 0", Sum(kCssNew1.substr(0, 20) + "000.29773936" + kCssNew1.substr(32, 36)), kCssNew2},
        {"day of year 367", Sum(kCssNew1.substr(0, 20) + "367.29773936" + kCssNew1.substr(32, 36)), kCssNew2},
        {"wrong checksum", kCssNew1.substr(0, 68) + "1", kCssNew2},
        {"eccentricity the propagator refuses", kCssNew1, Sum(kCssNew2.substr(0, 26) + "9999999" + kCssNew2.substr(33, 35))},
        {"catalogue numbers differ", kCssNew1, Sum("2 48275" + kCssNew2.substr(7, 61))},
    };
    for (const auto& c : cases) EXPECT_NE(ElementSetFault(c.line1, c.line2), "") << c.what;
}

TEST(PublicSourceReply, AcceptanceRules)
{
    auto ok = [](const std::string& body) {
        platform::HttpResponse r;
        r.statusCode = 200;
        r.body = body;
        return r;
    };
    auto status = [&](int code, const std::string& body) {
        auto r = ok(body);
        r.statusCode = code;
        return r;
    };
    const std::string newSet = "CSS (TIANHE)            \r\n" + kCssNew1 + "\r\n" + kCssNew2 + "\r\n";
    const std::string oldSet = "CSS (TIANHE)\n" + kCssOld1 + "\n" + kCssOld2 + "\n";
    const struct {
        const char* what;
        platform::NetStatus net;
        platform::HttpResponse reply;
        UpdateResult result;
        std::string reason; // a part of it
    } cases[] = {
        {"newer set", platform::NetStatus::Ok, ok(newSet), UpdateResult::Updated, ""},
        {"the same set", platform::NetStatus::Ok, ok(oldSet), UpdateResult::Current, ""},
        {"no data", platform::NetStatus::Ok, ok("No GP data found"), UpdateResult::Failed, "没有编号48274"},
        {"HTML page", platform::NetStatus::Ok, ok("<!DOCTYPE html><html>busy</html>"), UpdateResult::Failed, "网页"},
        {"blocked", platform::NetStatus::Ok, status(403, "Forbidden"), UpdateResult::Failed, "HTTP 403"},
        {"not found", platform::NetStatus::Ok, status(404, ""), UpdateResult::Failed, "HTTP 404"},
        {"server error holding a set", platform::NetStatus::Ok, status(500, newSet), UpdateResult::Failed, "HTTP 500"},
        {"cut reply", platform::NetStatus::Ok, ok(newSet.substr(0, 80)), UpdateResult::Refused, "第3行应为轨道根数第二行"},
        {"two sets", platform::NetStatus::Ok, ok(newSet + oldSet), UpdateResult::Refused, "2组"},
        {"another satellite", platform::NetStatus::Ok, ok("ISS\n" + kIssOld1 + "\n" + kIssOld2 + "\n"), UpdateResult::Refused, "25544"},
        {"too large", platform::NetStatus::TooLarge, {}, UpdateResult::Failed, "大小上限"},
        {"time-out", platform::NetStatus::ReceiveFailed, {}, UpdateResult::Failed, "超时"},
        {"no network", platform::NetStatus::LookupFailed, {}, UpdateResult::Failed, "网络不通"},
    };
    for (const auto& c : cases) {
        TargetUpdate t = StationTarget();
        JudgeReply(t, c.net, c.reply);
        EXPECT_EQ(int(t.result), int(c.result)) << c.what << ": " << t.reason;
        EXPECT_NE(t.reason.find(c.reason), std::string::npos) << c.what << ": " << t.reason;
    }
    // A set older than the stored one is refused, the stored one kept.
    TargetUpdate t = TargetsOf(Lines(ElementFile(kCssNew1, kCssNew2)))[0];
    JudgeReply(t, platform::NetStatus::Ok, ok(oldSet));
    EXPECT_EQ(ResultText(t, orbit::Zone()),
              "refused: 历元2026-05-23 20:18:10早于已有的2026-09-18 07:08:44");
}

TEST_F(ElementFolder, ImportOfAGroupFileChangesOnlyTheMatchingElementLines)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    const auto list = Lines(before);

    // others.txt holds three ISS sets: the newest is taken; the station is not in it.
    auto updates = ImportElements(list, Fixture("others.txt"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].name, "国际空间站");
    EXPECT_EQ(ResultText(updates[0], orbit::Zone()), "updated");
    EXPECT_EQ(updates[0].newEpoch, "2026-05-30 12:25:10");
    const auto saved = SaveUpdatedElements(list, updates, AcceptAll, File());
    ASSERT_TRUE(saved.saved);
    std::string expected = before;
    const std::string newIss1 = "1 25544U 98067A   26150.51748228  .00011776  00000+0  21767-3 0  9998";
    const std::string newIss2 = "2 25544  51.6337  27.5746 0007245 114.7080 245.4664 15.49496548569014";
    expected.replace(expected.find(kIssOld1), 69, newIss1);
    expected.replace(expected.find(kIssOld2), 69, newIss2);
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(UpdateExitCode(updates), 0);

    // The group file with CR LF and padded names: the ISS is current, the station newer.
    const auto list2 = Lines(Bytes());
    updates = ImportElements(list2, Fixture("stations_snapshot.tle"));
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(ResultText(updates[0], orbit::Zone()), "updated");
    EXPECT_EQ(ResultText(updates[1], orbit::Zone()), "current");

    // A loader that refuses the new record: nothing is written, and the target says why.
    const std::string now = Bytes();
    const auto refused = SaveUpdatedElements(
        list2, updates, [](const std::vector<std::string>&, int) { return -35; }, File());
    EXPECT_FALSE(refused.changed);
    EXPECT_EQ(Bytes(), now);
    EXPECT_EQ(updates[0].result, UpdateResult::Refused);
    EXPECT_EQ(UpdateExitCode(updates), 1);

    // A file with one bad line anywhere changes nothing and names the line.
    std::string bad = Fixture("stations_snapshot.tle");
    const size_t at = bad.find("1 49044U");
    ASSERT_NE(at, std::string::npos);
    bad[at + 20] = bad[at + 20] == '1' ? '2' : '1';
    updates = ImportElements(list2, bad);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(ResultText(updates[0], orbit::Zone()).rfind("refused: 文件第", 0), 0u)
        << ResultText(updates[0], orbit::Zone());
    EXPECT_NE(updates[0].reason.find("行校验和错误"), std::string::npos);
    EXPECT_EQ(Bytes(), now);
}

TEST_F(ElementFolder, PublicSourceIsAskedAtMostOnceInTwoHoursPerTarget)
{
    ASSERT_TRUE(platform::WriteFileAtomic(File(), ElementFile(kCssOld1, kCssOld2)));
    const auto list = Lines(ElementFile(kCssOld1, kCssOld2));
    const std::string newSet = "CSS (TIANHE)\n" + kCssNew1 + "\n" + kCssNew2 + "\n";
    testnet::LoopbackServer server({{testnet::HttpOk(newSet)},
                                    {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"}});
    UpdateOptions options;
    options.urlTemplate =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/gp.php?CATNR={catnr}&FORMAT=TLE";
    options.timeouts = {std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)};
    const orbit::DateTime now(2026, 12, 12, 10, 0, 0);

    auto updates = FetchPublicElements(list, dir_, options, now);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(ResultText(updates[0], orbit::Zone()), "updated");
    EXPECT_EQ(ResultText(updates[1], orbit::Zone()).rfind("failed: HTTP 403", 0), 0u)
        << ResultText(updates[1], orbit::Zone());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /gp.php?CATNR=48274&FORMAT=TLE HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("User-Agent: tiaoqiong/"), std::string::npos);
    EXPECT_EQ(requests[1].rfind("GET /gp.php?CATNR=25544&FORMAT=TLE HTTP/1.1\r\n", 0), 0u);

    // Within two hours no request goes out; the status line says when one may.
    updates = FetchPublicElements(list, dir_, options, now.AddMinutes(119));
    EXPECT_EQ(ResultText(updates[0], orbit::Zone()), "waiting: until 2026-12-12 12:00:00 +00:00");
    EXPECT_EQ(ResultText(updates[1], orbit::Zone()), "waiting: until 2026-12-12 12:00:00 +00:00");
    EXPECT_EQ(UpdateExitCode(updates), 1);
    EXPECT_EQ(UpdateStatusText(updates, false, 480).text,
              "两小时内已向数据源请求过,20:00以后才能再次刷新");
    // set.dat is not where the times are kept.
    EXPECT_FALSE(fs::exists(dir_ / "set.dat"));
    EXPECT_TRUE(fs::exists(dir_ / kCourtesyFileName));
}

TEST_F(ElementFolder, DataServerListWithOneUnusableSetChangesNothing)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    auto list = Lines(ElementFile(kCssNew1, kCssNew2));
    list[11] = Sum(kIssOld2.substr(0, 8) + " 5x.6325" + kIssOld2.substr(16, 52));
    const auto a = ApplyElementList(list, 0, AcceptAll, File(), AcceptAll);
    EXPECT_EQ(a.result, download::kLoadFailed);
    EXPECT_NE(a.problem.find("第2条(国际空间站)"), std::string::npos) << a.problem;
    EXPECT_EQ(Bytes(), before);
}

// A set that is already the source's newest is said with its age, in red once it is old:
// "already current" alone would read as "fresh".
TEST(UpdateStatus, CurrentSetsSayTheirAge)
{
    const orbit::DateTime epoch(2026, 5, 31, 12, 0, 0);
    TargetUpdate t;
    t.name = "国际空间站";
    t.result = UpdateResult::Current;
    t.oldEpochUtc = epoch;
    const struct {
        double days;
        const char* text;
        uint32_t colour;
    } cases[] = {{1.04, "国际空间站已是数据源最新的,但已1.0天", kColourBlack},
                 {2.96, "国际空间站已是数据源最新的,但已3.0天", kColourBlack},
                 {196.4, "国际空间站已是数据源最新的,但已196天", kColourRed}};
    for (const auto& c : cases) {
        const StatusText s = UpdateStatusText({t}, false, 480, epoch.AddDays(c.days));
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.colour, c.colour) << c.days;
    }
}

TEST(PublishFromTle, NewestUsableSetPerTargetInTheGivenOrder)
{
    const std::string group = Fixture("stations_snapshot.tle") + Fixture("../css_week.tle");
    const auto lines =
        server::ElementFileFromTle(group, "48274=中国空间站,25544=国际空间站,49044=问天:-1.0:18");
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
              (std::vector<std::string>{"中国空间站", "-2.0", "50", kCssNew1, kCssNew2, "CelesTrak", ""}));
    EXPECT_EQ(lines[7], "国际空间站");
    EXPECT_EQ(lines[8], "-3.9");
    EXPECT_EQ(lines[9], "109");
    EXPECT_EQ(lines[10].substr(0, 32), "1 25544U 98067A   26150.51748228");
    EXPECT_EQ(lines[14], "问天");
    EXPECT_EQ(lines[16], "18");
    // The list the data server sends from it passes the program's own checks.
    const auto checked = CheckElementList(server::BuildElementListFile(lines));
    EXPECT_EQ(checked.code, 1);
    EXPECT_EQ(checked.lines, lines);

    for (const char* names : {"99999=无此目标", "48274", "abc=名称", "48274=中国空间站:x:1", ""})
        EXPECT_THROW(server::ElementFileFromTle(group, names), server::PublishError) << names;
}

// After an upgrade the user's kjz.dat takes a shipped set only when it is newer, and the
// shipped targets it lacks; the user's refreshed sets and every other byte stay.
TEST_F(ElementFolder, ShippedSetsReachTheUserOnlyWhenNewer)
{
    const auto sets = ParseElementText(Fixture("stations_snapshot.tle")).sets;
    const auto wentian = std::find_if(sets.begin(), sets.end(),
                                      [](const ElementSet& s) { return s.catnr == 53239; });
    ASSERT_NE(wentian, sets.end());
    const std::string newRecord =
        "问天\r\n-1.0\r\n20\r\n" + wentian->line1 + "\r\n" + wentian->line2 + "\r\nCelesTrak\r\n\r\n";
    // The new install: the station of 2026-09-18, the ISS of 2026-05-23 and a new target.
    const fs::path shipped = dir_ / "share" / "kjz.dat";
    fs::create_directories(shipped.parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(
        shipped, ElementFile(kCssNew1, kCssNew2) + *platform::Utf8ToGbk(newRecord)));
    // The user's: an older station set, and an ISS set refreshed past the shipped one.
    const std::string newIss1 = "1 25544U 98067A   26150.51748228  .00011776  00000+0  21767-3 0  9998";
    const std::string newIss2 = "2 25544  51.6337  27.5746 0007245 114.7080 245.4664 15.49496548569014";
    std::string before = ElementFile(kCssOld1, kCssOld2);
    before.replace(before.find(kIssOld1), 69, newIss1);
    before.replace(before.find(kIssOld2), 69, newIss2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));

    // A loader that refuses every record: nothing changes.
    auto refuse = [](const std::vector<std::string>&, int) { return -35; };
    ShippedMerge merged = TakeNewerShippedElements(File(), shipped, refuse);
    EXPECT_TRUE(merged.updated.empty() && merged.added.empty() && !merged.saveFailed);
    EXPECT_EQ(Bytes(), before);

    merged = TakeNewerShippedElements(File(), shipped, AcceptAll);
    EXPECT_EQ(merged.updated, std::vector<std::string>{"中国空间站"});
    EXPECT_EQ(merged.added, std::vector<std::string>{"问天"});
    EXPECT_FALSE(merged.saveFailed);
    std::string expected = before;
    expected.replace(expected.find(kCssOld1), 69, kCssNew1);
    expected.replace(expected.find(kCssOld2), 69, kCssNew2);
    expected += *platform::Utf8ToGbk(newRecord);
    EXPECT_EQ(Bytes(), expected);

    // The next start: nothing newer, nothing written.
    merged = TakeNewerShippedElements(File(), shipped, AcceptAll);
    EXPECT_TRUE(merged.updated.empty() && merged.added.empty());
    EXPECT_EQ(Bytes(), expected);

    // One folder for both (a build tree, a portable copy), or no user file: nothing happens.
    EXPECT_TRUE(TakeNewerShippedElements(shipped, shipped, AcceptAll).added.empty());
    const fs::path missing = dir_ / "none" / "kjz.dat";
    EXPECT_TRUE(TakeNewerShippedElements(missing, shipped, AcceptAll).added.empty());
    EXPECT_FALSE(fs::exists(missing));
}

// ---------------------------------------------------------------------------------------
// Sets that would leave the program unable to predict, at each entrance.

namespace {

// The clock of these tests: two days after the newest station set.
const orbit::DateTime kNow(2026, 9, 20, 0, 0, 0);

// kCssNew1 with another epoch (columns 19 to 32) and its checksum.
std::string CssWithEpoch(const std::string& epoch)
{
    return Sum(kCssNew1.substr(0, 18) + epoch + kCssNew1.substr(32, 36));
}

// Letters in the inclination columns, with a checksum that fits them.
std::string WithLetters(const std::string& line2)
{
    return Sum(line2.substr(0, 8) + " 4x.4677" + line2.substr(16, 52));
}

const struct BrickingSet {
    const char* what;
    std::string line1;
    const char* reason; // a part of the reason given
} kBrickingSets[] = {
    {"dated 2055", CssWithEpoch("55001.50000000"), "不可信"},
    {"31 days after the clock", CssWithEpoch("26294.50000000"), "晚31天"},
    // A GBK byte in a column no field reads: spliced into kjz.dat it made the line 70 long.
    {"a byte above 0x7F in column 64", kCssNew1.substr(0, 63) + "\xB0" + kCssNew1.substr(64),
     "ASCII"},
};

int TryLoad(const std::vector<std::string>& list, int k)
{
    return tracking::TryLoadTarget(list, k);
}

// What the next start needs: every record of kjz.dat loads, and none is dated ahead.
void ExpectNextStartPredicts(const fs::path& file)
{
    const auto lines = platform::ReadLines(file, true);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size() % kRecordLines, 0u);
    for (const TargetUpdate& t : TargetsOf(*lines, kNow)) {
        EXPECT_EQ(tracking::TryLoadTarget(*lines, t.record), 1) << t.name;
        EXPECT_EQ(t.storedFault, "") << t.name;
    }
}

} // namespace

TEST_F(ElementFolder, PublicSourceReplyThatWouldBrickTheProgramChangesNothing)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    const auto list = Lines(before);
    platform::HttpResponse reply;
    reply.statusCode = 200;
    for (const auto& c : kBrickingSets) {
        auto targets = TargetsOf(list, kNow);
        reply.body = "CSS (TIANHE)\r\n" + c.line1 + "\r\n" + kCssNew2 + "\r\n";
        JudgeReply(targets[0], platform::NetStatus::Ok, reply, kNow);
        const std::string result = ResultText(targets[0], orbit::Zone());
        EXPECT_EQ(result.rfind("refused: ", 0), 0u) << c.what << ": " << result;
        EXPECT_NE(result.find(c.reason), std::string::npos) << c.what << ": " << result;
        std::vector<TargetUpdate> updates{targets[0]};
        EXPECT_FALSE(SaveUpdatedElements(list, updates, TryLoad, File(), kNow).changed);
        EXPECT_EQ(Bytes(), before) << c.what;
    }
    ExpectNextStartPredicts(File());
    // Operators publish sets up to about two weeks ahead: 29 days is still taken.
    auto targets = TargetsOf(list, kNow);
    reply.body = CssWithEpoch("26292.00000000") + "\n" + kCssNew2 + "\n";
    JudgeReply(targets[0], platform::NetStatus::Ok, reply, kNow);
    EXPECT_EQ(targets[0].result, UpdateResult::Updated) << targets[0].reason;
}

TEST_F(ElementFolder, ImportThatWouldBrickTheProgramChangesNothing)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    const auto list = Lines(before);
    struct Case {
        std::string what, file, reason;
    };
    std::vector<Case> cases;
    for (const auto& c : kBrickingSets)
        cases.push_back({c.what, "CSS\n" + c.line1 + "\n" + kCssNew2 + "\n", c.reason});
    // Both targets' sets unusable, the first and the last of the file.
    cases.push_back({"bad sets first and last",
                     kCssNew1 + "\n" + WithLetters(kCssNew2) + "\n" + kIssOld1 + "\n" +
                         WithLetters(kIssOld2) + "\n",
                     "轨道根数无法使用"});
    for (const auto& c : cases) {
        auto updates = ImportElements(list, c.file, kNow);
        ASSERT_FALSE(updates.empty()) << c.what;
        for (const auto& t : updates) {
            EXPECT_EQ(t.result, UpdateResult::Refused) << c.what << ": " << t.name;
            EXPECT_NE(t.reason.find(c.reason), std::string::npos) << c.what << ": " << t.reason;
        }
        EXPECT_FALSE(SaveUpdatedElements(list, updates, TryLoad, File(), kNow).changed);
        EXPECT_EQ(Bytes(), before) << c.what;
    }
    ExpectNextStartPredicts(File());
}

TEST_F(ElementFolder, DataServerListThatWouldBrickTheProgramChangesNothing)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    const auto fresh = Lines(ElementFile(kCssNew1, kCssNew2));
    struct Case {
        std::string what;
        std::vector<std::string> list;
        std::string problem; // a part of it
    };
    std::vector<Case> cases;
    for (const auto& c : kBrickingSets) {
        auto list = fresh;
        list[3] = platform::GbkToUtf8(c.line1); // as the list reply is read
        cases.push_back({c.what, list, "第1条(中国空间站):"});
    }
    // A magnitude that does not read in the first record (its element lines are sound),
    // and element lines the propagator refuses in the last.
    auto first = fresh;
    first[1] = "亮";
    cases.push_back({"bad first record", first, "第1条(中国空间站):这一条无法载入"});
    auto last = fresh;
    last[11] = WithLetters(kIssOld2);
    cases.push_back({"bad last record", last, "第2条(国际空间站):"});
    int loads = 0;
    const LoadTargetFn load = [&loads](const std::vector<std::string>& l, int k) {
        ++loads;
        return tracking::TryLoadTarget(l, k);
    };
    for (const auto& c : cases) {
        const auto a = ApplyElementList(c.list, 0, load, File(), TryLoad, kNow);
        EXPECT_EQ(a.result, download::kLoadFailed) << c.what;
        EXPECT_NE(a.problem.find(c.problem), std::string::npos) << c.what << ": " << a.problem;
        EXPECT_EQ(Bytes(), before) << c.what;
    }
    EXPECT_EQ(loads, 0); // nothing reached the tracking state
    ExpectNextStartPredicts(File());

    // A list cut after its first record: the station is refreshed, the ISS keeps its record.
    const std::vector<std::string> cut(fresh.begin(), fresh.begin() + 7);
    const auto a = ApplyElementList(cut, 1, load, File(), TryLoad, kNow);
    ASSERT_EQ(a.result, download::kOk) << a.problem;
    EXPECT_TRUE(a.saved);
    EXPECT_EQ(a.kept, std::vector<std::string>{"国际空间站"});
    EXPECT_EQ(a.names, (std::vector<std::string>{"中国空间站", "国际空间站"}));
    auto expected = Lines(before);
    expected[3] = kCssNew1;
    expected[4] = kCssNew2;
    EXPECT_EQ(Lines(Bytes()), expected);
    EXPECT_EQ(a.list, expected);
    ExpectNextStartPredicts(File());
}

TEST_F(ElementFolder, StoredSetDatedFarAheadIsReplacedByAnyUsableSet)
{
    const std::string future1 = CssWithEpoch("55001.50000000");
    ASSERT_TRUE(platform::WriteFileAtomic(File(), ElementFile(future1, kCssNew2)));
    const auto list = Lines(Bytes());
    const auto targets = TargetsOf(list, kNow);
    EXPECT_FALSE(targets[0].oldEpochUtc);
    EXPECT_EQ(targets[0].oldEpoch, "2055-01-01 12:00:00");
    EXPECT_NE(targets[0].storedFault.find("不可信"), std::string::npos);
    // A set of May, older than the stored 2055 one, replaces it.
    auto updates = ImportElements(list, kCssOld1 + "\n" + kCssOld2 + "\n", kNow);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].result, UpdateResult::Updated) << updates[0].reason;
    EXPECT_TRUE(SaveUpdatedElements(list, updates, TryLoad, File(), kNow).saved);
    EXPECT_EQ(Bytes(), ElementFile(kCssOld1, kCssOld2));
    ExpectNextStartPredicts(File());
}

// Another process saves while this one waits for the lock: both refreshed records stay.
TEST_F(ElementFolder, TwoSavesAtOnceBothKeepTheirRecords)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    const auto list = Lines(before);
    const std::string newIss1 =
        "1 25544U 98067A   26150.51748228  .00011776  00000+0  21767-3 0  9998";
    const std::string newIss2 =
        "2 25544  51.6337  27.5746 0007245 114.7080 245.4664 15.49496548569014";
    auto other = std::make_unique<platform::FileLock>(File());
    ASSERT_TRUE(other->Held());

    auto updates = ImportElements(list, kCssNew1 + "\n" + kCssNew2 + "\n", kNow);
    SaveOutcome saved;
    std::thread saver([&] { saved = SaveUpdatedElements(list, updates, TryLoad, File(), kNow); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Bytes(), before); // still waiting for the lock
    // The other process's save: the ISS refreshed, from the file as it was.
    std::string theirs = before;
    theirs.replace(theirs.find(kIssOld1), 69, newIss1);
    theirs.replace(theirs.find(kIssOld2), 69, newIss2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), theirs));
    other.reset();
    saver.join();

    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(updates[0].result, UpdateResult::Updated);
    std::string both = theirs;
    both.replace(both.find(kCssOld1), 69, kCssNew1);
    both.replace(both.find(kCssOld2), 69, kCssNew2);
    EXPECT_EQ(Bytes(), both);
    EXPECT_EQ(saved.list, Lines(both)); // the window takes the other process's record too

    // A save that finds a set at least as new already stored leaves it and says current.
    auto again = ImportElements(list, kCssNew1 + "\n" + kCssNew2 + "\n", kNow);
    ASSERT_EQ(again[0].result, UpdateResult::Updated);
    EXPECT_FALSE(SaveUpdatedElements(list, again, TryLoad, File(), kNow).changed);
    EXPECT_EQ(again[0].result, UpdateResult::Current);
    EXPECT_EQ(Bytes(), both);
}

TEST_F(ElementFolder, AFailedSaveTurnsEveryUpdatedRowIntoAFailure)
{
    const std::string before = ElementFile(kCssOld1, kCssOld2);
    ASSERT_TRUE(platform::WriteFileAtomic(File(), before));
    const auto list = Lines(before);
    // Nothing can be written beside kjz.dat: its lock file cannot be made.
    fs::create_directory(platform::FileLock::CompanionOf(File()));
    auto updates = ImportElements(list, Fixture("stations_snapshot.tle"), kNow);
    ASSERT_EQ(updates.size(), 2u);
    const auto saved = SaveUpdatedElements(list, updates, TryLoad, File(), kNow);
    EXPECT_FALSE(saved.saved);
    for (const auto& t : updates)
        EXPECT_EQ(ResultText(t, orbit::Zone()).rfind("failed: 保存失败 ", 0), 0u)
            << ResultText(t, orbit::Zone());
    EXPECT_EQ(UpdateExitCode(updates), 1);
    EXPECT_EQ(Bytes(), before);
}

TEST(PublicSourceReply, OnlyTheSourcesOwnReplyStartsTheWait)
{
    auto reply = [](int code) {
        platform::HttpResponse r;
        r.statusCode = code;
        return r;
    };
    using platform::NetStatus;
    const struct {
        const char* what;
        NetStatus net;
        int code;
        bool answered;
    } cases[] = {
        {"a set", NetStatus::Ok, 200, true},
        {"not found", NetStatus::Ok, 404, true},
        {"blocked", NetStatus::Ok, 403, true},
        {"proxy wants credentials", NetStatus::Ok, 407, false},
        {"gateway could not reach it", NetStatus::Ok, 502, false},
        {"gateway time-out", NetStatus::Ok, 504, false},
        {"reply too large", NetStatus::TooLarge, 200, true},
        {"connection refused", NetStatus::ConnectFailed, 0, false},
        {"no name", NetStatus::LookupFailed, 0, false},
        {"silent", NetStatus::ReceiveFailed, 0, false},
        {"certificate refused", NetStatus::TlsFailed, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceAnswered(c.net, reply(c.code)), c.answered) << c.what;
}

// A user file whose last line ends in a lone CR: the shipped target is added right after
// it, with no empty line that would shift the record and stop every later update.
TEST_F(ElementFolder, ShippedTargetAfterALoneCrLoads)
{
    std::string user = ElementFile(kCssOld1, kCssOld2);
    for (size_t at; (at = user.find("\r\n")) != std::string::npos;) user.replace(at, 2, "\r");
    std::replace(user.begin(), user.end(), '\n', '\r');
    ASSERT_EQ(user.back(), '\r');
    ASSERT_TRUE(platform::WriteFileAtomic(File(), user));
    const auto sets = ParseElementText(Fixture("stations_snapshot.tle")).sets;
    const auto wentian = std::find_if(sets.begin(), sets.end(),
                                      [](const ElementSet& s) { return s.catnr == 53239; });
    ASSERT_NE(wentian, sets.end());
    const fs::path shipped = dir_ / "share" / "kjz.dat";
    fs::create_directories(shipped.parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(
        shipped, ElementFile(kCssOld1, kCssOld2) +
                     *platform::Utf8ToGbk("问天\r\n-1.0\r\n20\r\n" + wentian->line1 + "\r\n" +
                                          wentian->line2 + "\r\nCelesTrak\r\n\r\n")));
    const ShippedMerge merged = TakeNewerShippedElements(File(), shipped, TryLoad);
    EXPECT_EQ(merged.added, std::vector<std::string>{"问天"});
    const auto lines = platform::ReadLines(File(), true).value();
    EXPECT_EQ(tracking::TargetNames(lines),
              (std::vector<std::string>{"中国空间站", "国际空间站", "问天"}));
    EXPECT_EQ(tracking::TryLoadTarget(lines, 2), 1);
    EXPECT_EQ(Bytes().substr(0, user.size()), user); // every byte of the user's stays
}
