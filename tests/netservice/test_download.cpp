/*
 * Tests the client side of the element-list download: unscrambling element lines, checking a list
 * reply and mapping its result codes, the status texts for each outcome, and the full
 * fetch-and-apply path against a LoopbackServer. The wire forms come from the publisher's own
 * BuildElementListFile, so client and server are checked against each other. The DownloadNet
 * fixture writes a one-record kjz.dat into a per-test folder before each test. Download then runs
 * FetchElementList and ApplyElementList with a stub loader, and ExpectUnchanged compares the file
 * byte for byte to show that a failure never touched it.
 */
#include "netservice/ElementDownload.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "server/Publish.h"
#include "tests/netservice/LoopbackServer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace netservice;
using testnet::HttpOk;
using testnet::LoopbackServer;
using testnet::ScriptedReply;

namespace {

// Two element sets, two 69-character lines each; the second pair's catalogue number differs, so
// the two records can be told apart.
const std::string kCssLine1 =
    "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
const std::string kCssLine2 =
    "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
const std::string kIssLine1 =
    "1 25544U 98067A   26219.02141064  .00004539  00000-0  89363-4 0  9992";
const std::string kIssLine2 =
    "2 25544  51.6324  48.5171 0007293  20.5996 339.5285 15.49370096579630";

// A record is seven lines; positions 3 and 4 hold the element lines, which WireWithLine and the
// loader stub below rely on.
std::vector<std::string> Record(const std::string& name, const std::string& l1,
                                const std::string& l2)
{
    return {name, "-2.0", "100", l1, l2, "北京航天飞行控制中心", ""};
}

// Two records in element-file layout (UTF-8, plain element lines).
std::vector<std::string> TwoRecords()
{
    auto lines = Record("中国空间站", kCssLine1, kCssLine2);
    const auto iss = Record("国际空间站", kIssLine1, kIssLine2);
    lines.insert(lines.end(), iss.begin(), iss.end());
    return lines;
}

// The list reply body as the server sends it: GBK, element lines scrambled.
std::string WireList(const std::vector<std::string>& plain)
{
    // Built by the real publisher rather than by hand, so any drift between server and client
    // formats fails these tests.
    return server::BuildElementListFile(plain);
}

std::string Gbk(const std::string& utf8)
{
    return *platform::Utf8ToGbk(utf8);
}

// The same list with one element line replaced by raw text, for the checks that the
// publisher would refuse to produce.
std::string WireWithLine(size_t lineIndex, const std::string& rawLine)
{
    // Rebuilds the wire form by hand: for record line i, i % 7 of 3 or 4 picks an element line,
    // which is scrambled, and every other line is converted to GBK. For example, index 10 is 10 %
    // 7 = 3, the second record's first element line.
    auto plain = TwoRecords();
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i) {
        std::string l = (i % 7 == 3 || i % 7 == 4) ? *ScrambleElementLine(plain[i]) : Gbk(plain[i]);
        if (i == lineIndex) l = rawLine;
        out += l + "\r\n";
    }
    return out;
}

platform::NetTimeouts Quick()
{
    // Short time-outs keep the cases where the server stays silent from slowing the suite; each
    // such case waits out one of them.
    return {std::chrono::milliseconds(1000), std::chrono::milliseconds(400)};
}

// The first request must be answered with a body carrying the "OK|" mark before the list is asked
// for; see the "maintenance" case, which fails with kNoReplyMark.
const ScriptedReply kFirstOk{HttpOk("OK|20221112")};

} // namespace

TEST(Scramble, UnscrambleSubstitutesWithoutSwapsUpToSixtyCharacters)
{
    // a..j stand for 9..0, l for ".", m for "-", o for "+", the letter O for a blank.
    EXPECT_EQ(UnscrambleElementLine("jabOlmoU"), "098 .-+U");
    const std::string sixty(60, 'c');
    EXPECT_EQ(UnscrambleElementLine(sixty), std::string(60, '7'));
}

TEST(Scramble, SwapsApplyFromSixtyOneCharactersOn)
{
    // Filling the rest with one letter means only a moved character shows; 61 is the shortest
    // length at which swaps apply.
    std::string line(61, 'X');
    line[1] = 'A'; // position 1 trades places with 56
    const std::string out = UnscrambleElementLine(line);
    EXPECT_EQ(out[56], 'A');
    EXPECT_EQ(out[1], 'X');
}

TEST(Scramble, ServerFormIsPinnedAndInvertible)
{
    // Deployed programs and the published list must agree on this form byte for byte.
    const auto s1 = ScrambleElementLine(kCssLine1);
    ASSERT_TRUE(s1);
    EXPECT_EQ(*s1, "idfbgcfjOhijggAOOOhdhdOlhajcgahdOalcjjidajaOOjjhjUojOihjOeOmeOjOOaaaj");
    EXPECT_EQ(UnscrambleElementLine(*s1), kCssLine1);
    const auto s2 = ScrambleElementLine(kCssLine2);
    ASSERT_TRUE(s2);
    EXPECT_EQ(UnscrambleElementLine(*s2), kCssLine2);
    // Characters the scrambled form cannot carry.
    EXPECT_FALSE(ScrambleElementLine("1 48274O"));
    EXPECT_FALSE(ScrambleElementLine("1 48274u"));
}

TEST(CheckList, ResultCodes)
{
    // The header's Content-Length of 9 does not match what follows: CheckElementList gets the
    // whole reply as text, so header lines just count as text before the list.
    const std::string good = WireList(TwoRecords());
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
    // In the "8 lines" case, the list is cut just before the second record's name and one line is
    // added, giving 7 + 1 = 8 lines, which is not a multiple of 7.
    struct Case {
        const char* what;
        std::string reply;
        int code;
    } cases[] = {
        {"headers and other text before the list are ignored", head + "noise\r\n" + good, 1},
        {"no list start", head + "<html>404</html>", download::kNoListStart},
        {"fewer than 7 lines", Gbk("中国空间站\r\n1\r\n2\r\n3\r\n4\r\n5\r\n"),
         download::kTooFewLines},
        {"8 lines", good.substr(0, good.find(Gbk("国际空间站"))) + "extra\r\n",
         download::kNotWholeRecords},
        {"second record's first element line of 68", WireWithLine(10, std::string(68, 'j')),
         download::kBadFirstElementLine},
        {"second record's second element line of 70", WireWithLine(11, std::string(70, 'j')),
         download::kBadSecondElementLine},
        {"first record's first line wrong beats a later fault",
         WireWithLine(3, std::string(68, 'j')), download::kBadFirstElementLine},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckElementList(c.reply).code, c.code) << c.what;
}

TEST(CheckList, OneRecordUnscrambledToUtf8)
{
    // A round trip: the server form, once checked, gives back exactly the plain UTF-8 lines, with
    // element lines unscrambled.
    const auto lines = Record("中国空间站", kCssLine1, kCssLine2);
    const auto r = CheckElementList(WireList(lines));
    ASSERT_EQ(r.code, 1);
    EXPECT_EQ(r.lines, lines);
}

TEST(DownloadOutcome, StatusTexts)
{
    // Codes -5, -6 and -9 all give the no-network text. With the set 2 days old it stays black;
    // from 3 days it becomes the red advice to refresh. Other failure codes are quoted in red, and
    // a failed save turns success red.
    const int today = 44900;
    struct Case {
        int result, elementDate;
        bool saveFailed;
        std::string text;
        uint32_t colour;
    } cases[] = {
        {1, today, false, "获得轨道参数成功,重新计算", kColourGreen},
        {-30, today, false, "联网获取信息失败,请联系客服,错误编号:-30", kColourRed},
        {-36, today, false, "联网获取信息失败,请联系客服,错误编号:-36", kColourRed},
        {-5, today - 2, false, "网络不通,可以联网后点手动刷新", kColourBlack},
        {-5, today - 3, false,
         "网络不通,离上次轨道参数更新已经较久,建议联网后点手动刷新获得最新轨道参数", kColourRed},
        {-6, today - 2, false, "网络不通,可以联网后点手动刷新", kColourBlack},
        {-9, today - 10, false,
         "网络不通,离上次轨道参数更新已经较久,建议联网后点手动刷新获得最新轨道参数", kColourRed},
        {-1, today, false, "解析获得的信息识别,请联系客服,错误编号:-1", kColourRed},
        {1, today, true, "获得轨道参数成功,重新计算,但保存轨道参数文件kjz.dat失败", kColourRed},
    };
    for (const auto& c : cases) {
        const auto s = DownloadOutcomeText(c.result, c.elementDate, today, c.saveFailed);
        EXPECT_EQ(s.text, c.text) << c.result;
        EXPECT_EQ(s.colour, c.colour) << c.result;
    }
}

class DownloadNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel test runs and separate tests out of each
        // other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("tq_download_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // One record in GBK, different from either downloaded one, so any write to the file shows
        // in ExpectUnchanged.
        oldContent_ =
            Gbk("旧目标\r\n-1\r\n10\r\n" + kIssLine1 + "\r\n" + kIssLine2 + "\r\n旧来源\r\n\r\n");
        ASSERT_TRUE(platform::WriteFileAtomic(File(), oldContent_));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path File() const { return dir_ / "kjz.dat"; }

    // Fetch, then apply the way the window does; the loader accepts a record whose element
    // lines have the plain form.
    int Download(uint16_t port, const std::string& host = "127.0.0.1", int loadResult = 1)
    {
        const auto r = FetchElementList(host, port, {}, Quick());
        if (r.code != 1) return r.code;
        // Cleared because the loop in EveryFailureLeavesTheElementFileAlone calls Download
        // repeatedly in one test.
        loaded_.clear();
        // The 2 is the chooser's current entry. The stub either returns loadResult to simulate a
        // refused record, or stores line index * 7 + 3, the chosen record's first element line;
        // for index 0 that is list[3], kCssLine1.
        const auto a = ApplyElementList(r.lines, 2,
                                        [&](const std::vector<std::string>& list, int index) {
                                            if (loadResult != 1) return loadResult;
                                            loaded_ = list[size_t(index) * 7 + 3];
                                            return 1;
                                        },
                                        File(), {});
        names_ = a.names;
        index_ = a.index;
        return a.result;
    }
    // A missing file reads as an empty string, which cannot equal the non-empty old content, so
    // deletion fails too.
    void ExpectUnchanged() { EXPECT_EQ(platform::ReadFileBytes(File()).value_or(""), oldContent_); }

    std::filesystem::path dir_;
    std::string oldContent_;
    std::string loaded_;
    std::vector<std::string> names_;
    int index_ = -1;
};

TEST_F(DownloadNet, ReplySplitIntoManySegmentsIsReadWhole)
{
    // Pieces of 3 and 7 bytes, each followed by a 300 µs pause, force the client to assemble both
    // replies from many receives.
    LoopbackServer server({{HttpOk("OK|20221112"), 3}, {HttpOk(WireList(TwoRecords())), 7}});
    ASSERT_EQ(Download(server.Port()), 1);
    // The chooser was on its third entry; the new list has two records, so the first is taken.
    EXPECT_EQ(index_, 0);
    EXPECT_EQ(loaded_, kCssLine1);
    EXPECT_EQ(names_, (std::vector<std::string>{"中国空间站", "国际空间站"}));
    const auto saved = platform::ReadLines(File(), true);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, TwoRecords());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The exact request bytes are pinned: an absolute URL in the request line, "Host:" with no
    // space, and the platform's user agent.
    const std::string agent = "User-Agent: " + platform::UserAgent() + "\r\n\r\n";
    EXPECT_EQ(requests[0], "GET http://127.0.0.1/kjz.aspx HTTP/1.1\r\nHost:127.0.0.1\r\n" + agent);
    EXPECT_EQ(requests[1], "GET http://127.0.0.1/kjz.txt HTTP/1.1\r\nHost:127.0.0.1\r\n" + agent);
}

TEST_F(DownloadNet, ServerClosingAfterFirstReplyGetsASecondConnection)
{
    // closeAfter shuts the first connection after "OK|", so the list request must open a second
    // one; the server's outer loop accepts it and sends the list chunked.
    LoopbackServer server({{HttpOk("OK|", "Connection: close\r\n"), 0, false, true},
                           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + [] {
                               // The list in chunks of 100 bytes.
                               const std::string body = WireList(TwoRecords());
                               std::string chunked;
                               char size[16];
                               for (size_t at = 0; at < body.size(); at += 100) {
                                   const std::string piece = body.substr(at, 100);
                                   // Each chunk's size in hex; a full 100-byte piece gives
                                   // "64\r\n", and the last piece may be shorter.
                                   std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                                   chunked += size + piece + "\r\n";
                               }
                               // The zero-size chunk and its blank line end the body.
                               return chunked + "0\r\n\r\n";
                           }()}});
    EXPECT_EQ(Download(server.Port()), 1);
}

TEST_F(DownloadNet, EveryFailureLeavesTheElementFileAlone)
{
    const std::string list = WireList(TwoRecords());
    // A body of exactly kMaxReplyBytes, with its headers on top, is still refused as too large.
    std::string oversized = HttpOk(std::string(kMaxReplyBytes, 'x'));
    struct Case {
        const char* what;
        std::vector<ScriptedReply> script;
        int code;
        int loadResult = 1;
    } cases[] = {
        {"first reply without the mark", {{HttpOk("maintenance")}}, download::kNoReplyMark},
        {"silent on the first request", {{"", 0, true}}, download::kReceiveFailed},
        {"silent on the list request", {kFirstOk, {"", 0, true}}, download::kReceiveFailed},
        {"connection lost in the middle of the list",
         {kFirstOk,
          {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + list.substr(0, 200), 0, false,
           true}},
         download::kReceiveFailed},
        {"list reply over the limit", {kFirstOk, {oversized}}, download::kReplyTooLarge},
        {"list reply over the limit without a length",
         {kFirstOk,
          {"HTTP/1.1 200 OK\r\n\r\n" + std::string(kMaxReplyBytes + 10, 'x'), 0, false, true}},
         download::kReplyTooLarge},
        {"a server error page that holds a whole list",
         {kFirstOk,
          {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: " +
           std::to_string(list.size()) + "\r\n\r\n" + list}},
         download::kServerStatus},
        // Chunk framing counts against the limit too: neither grows memory without end.
        {"a chunk extension longer than the limit",
         {kFirstOk,
          {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" +
               std::string(kMaxReplyBytes + 1000, 'x'),
           0, false, true}},
         download::kReplyTooLarge},
        {"trailers longer than the limit",
         {kFirstOk,
          {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n" + [] {
               // Trailer lines are added until they pass the limit, after a valid final chunk, so
               // only the trailer bytes can trigger the refusal.
               std::string t;
               while (t.size() < kMaxReplyBytes + 1000) t += "X-Trailer: " + std::string(40, 'y') + "\r\n";
               return t;
           }(),
           0, false, true}},
         download::kReplyTooLarge},
        {"list without the start name",
         {kFirstOk, {HttpOk("<html>not found</html>")}},
         download::kNoListStart},
        {"six lines",
         {kFirstOk, {HttpOk(Gbk("中国空间站\r\n1\r\n2\r\n3\r\n4\r\n5\r\n"))}},
         download::kTooFewLines},
        {"eight lines", {kFirstOk, {HttpOk(list + "x\r\n")}}, download::kNotWholeRecords},
        {"short first element line",
         {kFirstOk, {HttpOk(WireWithLine(10, std::string(68, 'j')))}},
         download::kBadFirstElementLine},
        {"long second element line",
         {kFirstOk, {HttpOk(WireWithLine(4, std::string(70, 'j')))}},
         download::kBadSecondElementLine},
        {"record that does not load",
         {kFirstOk, {HttpOk(list)}},
         download::kLoadFailed,
         download::kLoadFailed},
    };
    for (auto& c : cases) {
        // A fresh server per case; its destructor at the end of each iteration stops and joins the
        // server thread before the next case starts.
        LoopbackServer server(c.script);
        EXPECT_EQ(Download(server.Port(), "127.0.0.1", c.loadResult), c.code) << c.what;
        ExpectUnchanged();
    }
    // A reset right after the first reply fails the list request's send, or its receive when
    // the request went out before the reset arrived; both are the no-network outcome.
    for (int i = 0; i < 3; ++i) {
        LoopbackServer server({{HttpOk("OK|"), 0, false, false, true}});
        const int code = Download(server.Port());
        EXPECT_TRUE(code == download::kSendFailed || code == download::kReceiveFailed) << code;
        ExpectUnchanged();
    }
}

TEST_F(DownloadNet, NoServerNoName)
{
    // Nothing listens on the port, so the connection is refused rather than timed out.
    EXPECT_EQ(Download(LoopbackServer::UnusedPort()), download::kConnectFailed);
    // The .invalid top-level name never resolves; an empty host fails the same lookup step.
    EXPECT_EQ(Download(80, "nothing.invalid"), download::kLookupFailed);
    EXPECT_EQ(Download(80, ""), download::kLookupFailed);
    ExpectUnchanged();
}

TEST_F(DownloadNet, SaveFailureIsReportedNotHidden)
{
    // The element file's folder is gone: the new list is in use but could not be kept.
    const auto lines = TwoRecords();
    // Index -1 is passed as the chooser's entry. The target folder does not exist, so the list is
    // applied (result 1) while saved reports the failed write.
    const auto a =
        ApplyElementList(lines, -1, [](const std::vector<std::string>&, int) { return 1; },
                         dir_ / "missing" / "kjz.dat", {});
    EXPECT_EQ(a.result, 1);
    EXPECT_FALSE(a.saved);
}

TEST_F(DownloadNet, ConnectTimeOutIsTheNoNetworkOutcome)
{
    // A listener whose accept queue is full drops further handshakes: connect never completes.
    namespace sock = testnet::sock;
    uint16_t port = 0;
    // A backlog of 0 and three non-blocking connects that are never accepted fill the queue, so
    // the fetch's handshake never completes.
    const sock::Socket listener = sock::ListenLoopback(0, port);
    ASSERT_NE(listener, sock::kNone);
    std::vector<sock::Socket> fillers;
    for (int i = 0; i < 3; ++i) fillers.push_back(sock::ConnectNonBlocking(port));
    const auto started = std::chrono::steady_clock::now();
    const auto r =
        FetchElementList("127.0.0.1", port, {},
                         {std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    EXPECT_EQ(r.code, download::kConnectFailed);
    // Bounded by the time-out (300 ms), with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Element date 0 against today 1 is one day old, under the three days at which the longer
    // no-network text appears.
    EXPECT_EQ(DownloadOutcomeText(r.code, 0, 1).text, "网络不通,可以联网后点手动刷新");
    for (const sock::Socket s : fillers) sock::Close(s);
    sock::Close(listener);
    ExpectUnchanged();
}
