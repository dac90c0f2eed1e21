// `update` and `import` of the command-line program against a real nginx over HTTPS on a
// loopback port, serving recorded replies of the public element source at its path, with a
// CA and server certificate made by openssl for the test.
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "tests/netservice/HttpsNginx.h"
#include "tests/netservice/LoopbackServer.h"
#include "tests/support/Spawn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kTleDir = std::string(TQ_FIXTURE_DIR) + "/tle/";

int RunProgram(const std::vector<std::string>& argv, const fs::path& out = "/dev/null")
{
    return testproc::Run(argv, out, "/dev/null");
}

// The program under test: this build's, or the one TQ_CLI_UNDER_TEST names (the Windows
// build passes a script that runs its tiaoqiong-cli.exe under Wine).
const std::string kCli = [] {
    const char* other = std::getenv("TQ_CLI_UNDER_TEST");
    return std::string(other && *other ? other : TQ_CLI_BIN);
}();

// The three lines of one satellite's newest set in a group file, as the source sends them
// when asked for that catalogue number.
std::string ReplyOf(const std::string& file, const std::string& catnr)
{
    const std::string text = platform::ReadFileBytes(kTleDir + file).value();
    const size_t line1 = text.rfind("\n1 " + catnr + "U");
    const size_t nameStart = text.rfind('\n', line1 - 1) + 1;
    size_t end = line1;
    for (int i = 0; i < 2; ++i) end = text.find('\n', end + 1);
    return text.substr(nameStart, end + 1 - nameStart);
}

// The first 68 columns of a line with its checksum appended.
std::string Sum(std::string line68)
{
    line68.resize(68, ' ');
    int sum = 0;
    for (char c : line68) sum += c >= '0' && c <= '9' ? c - '0' : c == '-';
    return line68 + char('0' + sum % 10);
}

// A reply with its line 1 given another epoch ("yyddd.dddddddd") and checksum.
std::string WithEpoch(const std::string& reply, const std::string& epoch)
{
    std::string r = reply;
    const size_t line1 = r.find("\n1 ") + 1;
    r.replace(line1, 69, Sum(r.substr(line1, 18) + epoch + r.substr(line1 + 32, 36)));
    return r;
}

// The epoch of the host's clock plus some days, as an element line writes it.
std::string EpochDaysAhead(int days)
{
    const std::time_t t = std::time(nullptr) + std::time_t(days) * 86400;
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%02d%03d.50000000", utc.tm_year % 100, utc.tm_yday + 1);
    return text;
}

// The element lines of a reply (CR removed).
std::pair<std::string, std::string> ElementLines(const std::string& reply)
{
    auto lines = platform::SplitLines(reply);
    return {lines[1], lines[2]};
}

} // namespace

TEST(UpdateOverHttps, RecordedRepliesUpdateWaitAndRefuse)
{
    const std::string nginx = testnet::FindProgram({"/usr/sbin/nginx", "/usr/local/sbin/nginx"});
    const std::string openssl =
        testnet::FindProgram({"/usr/bin/openssl", "/usr/local/bin/openssl"});
    if (nginx.empty() || openssl.empty()) GTEST_SKIP() << "nginx or openssl is not installed";

    const fs::path dir = fs::temp_directory_path() / ("tq_https_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{dir};
    fs::create_directories(dir / "data");

    // A CA of the test, and a certificate for localhost signed by it.
    const std::string d = dir.string() + "/";
    ASSERT_TRUE(testnet::MakeTestCertificates(openssl, dir));

    // Replies: the newest recorded station set (LF) and ISS set (CR LF, padded name).
    const std::string css = ReplyOf("../css_week.tle", "48274");
    const std::string iss = ReplyOf("stations_snapshot.tle", "25544");
    auto put = [&](const std::string& folder, const std::string& catnr, const std::string& bytes) {
        fs::create_directories(dir / "www" / folder);
        ASSERT_TRUE(platform::WriteFileAtomic(dir / "www" / folder / (catnr + ".txt"), bytes));
    };
    put("gp", "48274", css);
    put("gp", "25544", iss);
    put("nodata", "48274", "No GP data found");
    put("html", "48274", "<!DOCTYPE html>\n<html><body>Service unavailable</body></html>\n");
    put("cut", "48274", css.substr(0, css.size() - 30));
    put("big", "48274", std::string(30000, '1'));
    put("letters", "48274", [&] {
        // Letters in the inclination columns, with a checksum that fits them.
        std::string r = css;
        const size_t line2 = r.find("\n2 48274") + 1;
        r[line2 + 10] = 'x';
        int sum = 0;
        for (size_t i = line2; i < line2 + 68; ++i)
            sum += r[i] >= '0' && r[i] <= '9' ? r[i] - '0' : r[i] == '-';
        r[line2 + 68] = char('0' + sum % 10);
        return r;
    }());

    // Sets that would stop every later search: dated 2055, 31 days after the host's clock,
    // and a GBK byte in column 64 that no field reads.
    put("future", "48274", WithEpoch(css, "55001.50000000"));
    put("ahead", "48274", WithEpoch(css, EpochDaysAhead(32)));
    put("ascii", "48274", [&] {
        std::string r = css;
        r[r.find("\n1 ") + 1 + 63] = '\xB0';
        return r;
    }());

    testnet::HttpsNginx server(nginx, dir, ReplyOf("../css_week.tle", "48274"));
    ASSERT_TRUE(server.Ready()) << server.Log();

    // Stored: the oldest recorded sets of both stations.
    const std::string oldCss = platform::ReadFileBytes(kTleDir + "../css_week.tle").value().substr(0, 165);
    const std::string oldIss = platform::ReadFileBytes(kTleDir + "others.txt").value().substr(0, 165);
    const std::string old = *platform::Utf8ToGbk(
        "中国空间站\r\n-2.0\r\n50\r\n" + ElementLines(oldCss).first + "\r\n" +
        ElementLines(oldCss).second + "\r\nCelesTrak\r\n\r\n国际空间站\r\n-3.9\r\n109\r\n" +
        ElementLines(oldIss).first + "\r\n" + ElementLines(oldIss).second +
        "\r\nCelesTrak\r\n\r\n");
    const fs::path data = dir / "data";
    const fs::path out = dir / "out.txt";
    auto reset = [&] {
        fs::remove(data / "gxsj.dat");
        return platform::WriteFileAtomic(data / "kjz.dat", old);
    };
    auto update = [&](const std::string& path, bool force) {
        std::vector<std::string> argv = {kCli, "--data", data.string(), "--csv", "update"};
        argv.insert(argv.end(), {"--url", server.Url(path), "--ca-file", d + "ca.crt"});
        if (force) argv.push_back("--force");
        return RunProgram(argv, out);
    };
    auto output = [&] { return platform::ReadFileBytes(out).value_or(""); };
    const std::string header = "name,catnr,old_epoch,new_epoch,result\n";

    ASSERT_TRUE(reset());
    ASSERT_EQ(update("/NORAD/elements/gp.php", false), 0) << output();
    EXPECT_EQ(output(), header +
                            "中国空间站,48274,2026-05-23 20:18:10,2026-09-18 07:08:44,updated\n"
                            "国际空间站,25544,2026-05-23 19:25:57,2026-05-30 12:25:10,updated\n");
    std::string expected = old;
    for (const auto& [from, to] : {std::pair{ElementLines(oldCss), ElementLines(css)},
                                   std::pair{ElementLines(oldIss), ElementLines(iss)}}) {
        expected.replace(expected.find(from.first), 69, to.first);
        expected.replace(expected.find(from.second), 69, to.second);
    }
    EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), expected);
    // The new sets load: both targets predict.
    for (const char* target : {"0", "1"})
        EXPECT_EQ(RunProgram({kCli, "--data", data.string(), "--target", target, "look",
                              "2026/9/19 12:00:00"}),
                  0);

    // At once again: the source is not asked.
    EXPECT_EQ(update("/NORAD/elements/gp.php", false), 1);
    EXPECT_NE(output().find(",waiting: until "), std::string::npos) << output();

    // Without the test CA the server is not trusted, and nothing changes. Windows' Schannel
    // checks the certificate in the handshake; Wine's leaves that to the program, which only
    // curl's own check with a CA file does. Under Wine this step is left out.
    if (!std::getenv("TQ_SCHANNEL_UNDER_WINE")) {
        ASSERT_TRUE(reset());
        EXPECT_EQ(RunProgram({kCli, "--data", data.string(), "--csv", "update", "--url",
                              server.Url("/NORAD/elements/gp.php")},
                             out),
                  1);
        EXPECT_NE(output().find(",failed: "), std::string::npos) << output();
        EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), old);
    }
    // A CA file that did not sign the server's certificate is no trust either.
    ASSERT_EQ(RunProgram({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                          d + "other.key", "-out", d + "other.crt", "-subj", "/CN=another CA",
                          "-days", "2"}),
              0);
    ASSERT_TRUE(reset());
    EXPECT_EQ(RunProgram({kCli, "--data", data.string(), "--csv", "update", "--url",
                          server.Url("/NORAD/elements/gp.php"), "--ca-file", d + "other.crt"},
                         out),
              1);
    EXPECT_NE(output().find(",failed: "), std::string::npos) << output();
    EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), old);

    // Each bad reply for the station leaves kjz.dat byte-identical (the ISS gets 404 there).
    const struct {
        const char* path;
        const char* result; // start of the station's result
    } bad[] = {
        {"/nodata/gp.php", "failed: 数据源没有编号48274的轨道参数"},
        {"/html/gp.php", "failed: 回复是网页"},
        {"/blocked/gp.php", "failed: HTTP 403"},
        {"/missing/gp.php", "failed: HTTP 404"},
        {"/broken/gp.php", "failed: HTTP 500"},
        {"/cut/gp.php", "refused: 回复第"},
        {"/big/gp.php", "failed: 回复超过大小上限"},
        {"/letters/gp.php", "refused: 轨道根数无法使用"},
        {"/future/gp.php", "refused: 历元2055-01-01 12:00:00比本机时钟晚"},
        {"/ahead/gp.php", "refused: 历元"},
        {"/ascii/gp.php", "refused: 回复第2行含有不是ASCII的字符"},
    };
    for (const auto& c : bad) {
        ASSERT_TRUE(reset());
        EXPECT_EQ(update(c.path, true), 1) << c.path;
        const std::string text = output();
        const size_t row = text.find("中国空间站,");
        ASSERT_NE(row, std::string::npos) << text;
        const std::string line = text.substr(row, text.find('\n', row) - row);
        size_t result = 0;
        for (int i = 0; i < 4; ++i) result = line.find(',', result) + 1;
        EXPECT_EQ(line.substr(result, std::string(c.result).size()), c.result) << c.path << "\n" << text;
        EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), old) << c.path;
    }

    // A stored set dated 2055 counts as broken: the source's genuine set replaces it.
    std::string future = old;
    const std::string future1 = ElementLines(WithEpoch(oldCss, "55001.50000000")).first;
    future.replace(future.find(ElementLines(oldCss).first), 69, future1);
    ASSERT_TRUE(platform::WriteFileAtomic(data / "kjz.dat", future));
    fs::remove(data / "gxsj.dat");
    EXPECT_EQ(update("/NORAD/elements/gp.php", true), 0) << output();
    EXPECT_NE(output().find("中国空间站,48274,2055-01-01 12:00:00,2026-09-18 07:08:44,updated"),
              std::string::npos)
        << output();
    EXPECT_NE(platform::ReadFileBytes(data / "kjz.dat").value().find(ElementLines(css).first),
              std::string::npos);
    EXPECT_EQ(RunProgram({kCli, "--data", data.string(), "look", "2026/9/19 12:00:00"}), 0);

    // A source that cannot be reached starts no wait: the next update tries again. A served
    // 404 is the source's answer and does, and the wait's end says its zone.
    ASSERT_TRUE(reset());
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(testnet::LoopbackServer::UnusedPort()) +
        "/gp.php?CATNR={catnr}";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(
            RunProgram({kCli, "--data", data.string(), "--csv", "update", "--url", closed}, out),
            1);
        EXPECT_NE(output().find("中国空间站,48274,2026-05-23 20:18:10,,failed: 连不上"),
                  std::string::npos)
            << "attempt " << i << "\n"
            << output();
    }
    EXPECT_FALSE(fs::exists(data / "gxsj.dat"));
    for (const char* row : {",failed: HTTP 404", ",waiting: until "}) {
        EXPECT_EQ(RunProgram({kCli, "--data", data.string(), "--zone", "8", "--csv", "update",
                              "--url", server.Url("/missing/gp.php"), "--ca-file", d + "ca.crt"},
                             out),
                  1);
        EXPECT_NE(output().find(row), std::string::npos) << output();
    }
    const std::string waiting = output();
    const size_t until = waiting.find(",waiting: until ");
    EXPECT_EQ(waiting.substr(until + 35, 7), " +08:00") << waiting;

    // Import of the group file: both targets matched; an older set is refused.
    ASSERT_TRUE(reset());
    EXPECT_EQ(RunProgram({kCli, "--data", data.string(), "--csv", "import",
                          kTleDir + "stations_snapshot.tle"},
                         out),
              0);
    EXPECT_EQ(output(), header +
                            "中国空间站,48274,2026-05-23 20:18:10,2026-05-30 10:34:16,updated\n"
                            "国际空间站,25544,2026-05-23 19:25:57,2026-05-30 12:25:10,updated\n");
    platform::WriteFileAtomic(dir / "older.tle", oldCss);
    const auto before = platform::ReadFileBytes(data / "kjz.dat");
    EXPECT_EQ(
        RunProgram({kCli, "--data", data.string(), "import", (dir / "older.tle").string()}, out),
        1);
    EXPECT_NE(output().find("refused: 历元2026-05-23 20:18:10早于已有的2026-05-30 10:34:16"),
              std::string::npos)
        << output();
    EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), before);
}

namespace {

struct CliRun {
    int code;
    std::string out, err;
};

CliRun Cli(const fs::path& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    const int code = testproc::Run(argv, dir / "out.txt", dir / "err.txt");
    return {code, platform::ReadFileBytes(dir / "out.txt").value_or(""),
            platform::ReadFileBytes(dir / "err.txt").value_or("")};
}

} // namespace

// The entrances of a file: --tle and import refuse a set that would stop every search; a
// failed save says so in every row of every form; names reach the terminal filtered.
TEST(ElementFilesOnTheCommandLine, RefusedSetsFailedSavesAndNamesFromFiles)
{
    const fs::path dir = fs::temp_directory_path() / ("tq_cli_sets_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{dir};
    const std::string css = ReplyOf("../css_week.tle", "48274");
    const std::string oldCss =
        platform::ReadFileBytes(kTleDir + "../css_week.tle").value().substr(0, 165);
    // A record name with an escape sequence, as a hostile file could carry.
    const std::string old =
        *platform::Utf8ToGbk("中国\x1b[2J空间站\r\n-2.0\r\n50\r\n" + ElementLines(oldCss).first +
                             "\r\n" + ElementLines(oldCss).second + "\r\nCelesTrak\r\n\r\n");
    const fs::path data = dir / "data";
    ASSERT_TRUE(platform::WriteFileAtomic(data / "kjz.dat", old));

    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"dated 2055", WithEpoch(css, "55001.50000000"), "不可信"},
        {"31 days ahead", WithEpoch(css, EpochDaysAhead(32)), "不可信"},
        {"not ASCII",
         [&] {
             std::string r = css;
             r[r.find("\n1 ") + 1 + 63] = '\xB0';
             return r;
         }(),
         "不是ASCII"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::WriteFileAtomic(dir / "set.tle", c.file));
        const auto tle = Cli(dir, {"--tle", (dir / "set.tle").string(), "passes"});
        EXPECT_EQ(tle.code, 2) << c.what;
        EXPECT_NE(tle.err.find(c.reason), std::string::npos) << c.what << ": " << tle.err;
        const auto import =
            Cli(dir, {"--data", data.string(), "import", (dir / "set.tle").string()});
        EXPECT_EQ(import.code, 1) << c.what;
        EXPECT_NE(import.out.find(c.reason), std::string::npos) << c.what << ": " << import.out;
        EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), old) << c.what;
    }

    // kjz.dat's folder takes no lock file: each form says, in the row, that nothing was kept.
    fs::create_directory(data / "kjz.dat.lock");
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "set.tle", css));
    for (const std::string form : {"", "--csv", "--json"}) {
        std::vector<std::string> args{"--data", data.string(), "import",
                                      (dir / "set.tle").string()};
        if (!form.empty()) args.insert(args.begin(), form);
        const auto r = Cli(dir, args);
        EXPECT_EQ(r.code, 1) << form;
        EXPECT_NE(r.out.find("failed: 保存失败 "), std::string::npos) << form << ": " << r.out;
        EXPECT_EQ(r.out.find("updated"), std::string::npos) << form << ": " << r.out;
        // The name as the terminal may show it: the escape character spelt out.
        if (form != "--json") {
            EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << form;
            EXPECT_NE(r.out.find("\\x1b[2J"), std::string::npos) << form << ": " << r.out;
        }
    }
    EXPECT_EQ(platform::ReadFileBytes(data / "kjz.dat"), old);
    fs::remove(data / "kjz.dat.lock");
    EXPECT_EQ(Cli(dir, {"--data", data.string(), "import", (dir / "set.tle").string()}).code, 0);
}
