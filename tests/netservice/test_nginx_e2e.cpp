// The data service against a real nginx on a loopback port, serving what tiaoqiong-publish
// wrote with the shipped site configuration.
#include "netservice/ElementDownload.h"
#include "netservice/UpgradeNotice.h"
#include "orbit/Tle.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "server/Publish.h"
#include "tests/netservice/HttpsNginx.h"
#include "tests/netservice/LoopbackServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// Declared here because posix_spawn needs an environment, and passing this one lets nginx and the
// spawned programs inherit the test's environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace netservice;

namespace {

// One key serves both sides: publish signs with it, and the modulus read from it later verifies
// the notice.
const std::string kKey = std::string(TQ_FIXTURE_DIR) + "/../netservice/testonly_notice_key.pem";
// The shipped site configuration. The Nginx constructor patches only its listen and root
// directives.
const std::string kSite = std::string(TQ_FIXTURE_DIR) + "/../../server/nginx-tiaoqiong.conf";

// Returns the first of three fixed paths that is executable, or an empty string, which makes the
// test skip rather than fail.
std::string FindNginx()
{
    for (const char* p : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// Spawns argv[0] as a literal path, since posix_spawn does no PATH search, and waits for it.
// Returns its exit code, or -1 when the spawn fails or the child ends without a normal exit, such
// as when killed by a signal.
int RunProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Replaces only the first occurrence. When `from` is absent the text comes back unchanged, so a
// reworded directive in the shipped file leaves its original value in place.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One nginx in the foreground as a single process, stopped (by its own pid) when the test ends.
class Nginx {
public:
    // Rewrites the shipped site to listen on a loopback port and serve `root`. It then wraps it in
    // a generated nginx.conf, starts nginx and polls until it answers. Ready() stays false if
    // nginx exits or never answers.
    Nginx(const std::string& binary, const fs::path& dir, const fs::path& root)
    {
        port_ = testnet::LoopbackServer::UnusedPort();
        std::string site = platform::ReadFileBytes(kSite).value_or("");
        site = Replace(site, "listen 80 default_server;",
                       "listen 127.0.0.1:" + std::to_string(port_) + " default_server;");
        site = Replace(site, "root /srv/tiaoqiong;", "root " + root.string() + ";");
        platform::WriteFileAtomic(dir / "site.conf", site);
        const std::string d = dir.string();
        // The closing brace ends the block that NginxConfHead leaves open, so site.conf is
        // included inside it.
        const std::string conf = testnet::NginxConfHead(d) + "  include " + d + "/site.conf;\n}\n";
        platform::WriteFileAtomic(dir / "nginx.conf", conf);
        errorLog_ = dir / "error.log";
        // -p makes dir the nginx prefix. -e sends early errors to a file that Log() can show, and
        // -c points at the wrapper configuration.
        std::vector<std::string> argv = {binary,           "-p", d, "-e", errorLog_.string(), "-c",
                                         d + "/nginx.conf"};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // On failure pid_ stays -1, so the polling loop is skipped and the destructor sends no
        // signal.
        if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
        // Ready when it accepts connections; give up after five seconds.
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            // A refused connection returns at once. The 50 ms sleep therefore sets the pace, and
            // 100 rounds make about five seconds.
            platform::HttpClient probe(
                {std::chrono::milliseconds(200), std::chrono::milliseconds(200)});
            platform::HttpResponse r;
            if (probe.Get({"http://127.0.0.1:" + std::to_string(port_) + "/", {}, {}, 200000, {}},
                          r) == platform::NetStatus::Ok) {
                ready_ = true;
                break;
            }
            int status;
            // If nginx has already exited, for example on a bad configuration, it has been reaped
            // here. Clearing pid_ stops the destructor from signalling a pid that may be reused.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(50000);
        }
    }
    // SIGTERM followed by a blocking wait, so the port and files are released before the test's
    // directory is removed.
    ~Nginx()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }
    uint16_t Port() const { return port_; }
    // Used in assertion messages so that a failed start or request shows nginx's own errors.
    std::string Log() const { return platform::ReadFileBytes(errorLog_).value_or(""); }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    bool ready_ = false;
    fs::path errorLog_;
};

// Two records of seven lines each: a name, two values, the two TLE lines, a source and a blank
// line. Record k's TLE lines are therefore at k*7+3 and k*7+4.
std::vector<std::string> NewElementFile()
{
    return {"中国空间站",
            "-2.0",
            "100",
            "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990",
            "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703",
            "北京航天飞行控制中心",
            "",
            "国际空间站",
            "-1.3",
            "109",
            "1 25544U 98067A   26219.02141064  .00004539  00000-0  89363-4 0  9992",
            "2 25544  51.6324  48.5171 0007293  20.5996 339.5285 15.49370096579630",
            "美国空间力量",
            ""};
}

} // namespace

TEST(NginxEndToEnd, PublishServeDownloadAndVerify)
{
    const std::string nginx = FindNginx();
    if (nginx.empty()) GTEST_SKIP() << "nginx is not installed";

    // The pid in the name keeps concurrent runs apart. The first removal clears a leftover from an
    // earlier crashed run.
    const fs::path dir = fs::temp_directory_path() / ("tq_nginx_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Its destructor runs on every exit, including the early return of a failed ASSERT. Because
    // `server` is declared later, nginx is stopped first.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{dir};
    const fs::path www = dir / "www", data = dir / "data", source = dir / "source";
    for (const auto& p : {www, data, source}) fs::create_directories(p);

    // What the operator does: publish from a kjz.dat with the key.
    ASSERT_TRUE(platform::WriteLinesAtomic(source / "kjz.dat", NewElementFile(), true));
    // Runs the publisher as an operator would and expects exit code 0. The notice text, latest
    // version and tag T7 are checked below, as received from the server.
    ASSERT_EQ(RunProgram({TQ_PUBLISH_BIN, "--key", kKey, "--kjz", (source / "kjz.dat").string(),
                          "--out", www.string(), "--notice", "新版本改进了凌日预报", "--latest",
                          "20230301", "--host", "localhost", "--tag", "T7"}),
              0);
    for (const char* f : {"kjz.aspx", "kjz.txt", "sj.htm", "sjxz.htm", "qvt/gl.htm"})
        EXPECT_TRUE(fs::exists(www / f)) << f;

    Nginx server(nginx, dir, www);
    ASSERT_TRUE(server.Ready()) << server.Log();

    // The program's side: the old element file is replaced and the new elements load.
    const std::string oldFile = "旧\r\n-1\r\n10\r\n" + NewElementFile()[10] + "\r\n" +
                                NewElementFile()[11] + "\r\n旧\r\n\r\n";
    // The old file holds one record, built from the second record's TLE lines (indices 10 and 11).
    // It is written in GBK with CRLF line ends, so replacing it shows up as a full rewrite.
    ASSERT_TRUE(platform::WriteFileAtomic(data / "kjz.dat", *platform::Utf8ToGbk(oldFile)));
    const platform::NetTimeouts timeouts{std::chrono::milliseconds(2000),
                                         std::chrono::milliseconds(3000)};
    const auto list = FetchElementList("localhost", server.Port(), {}, timeouts);
    ASSERT_EQ(list.code, 1) << server.Log();
    std::string loadedName;
    const auto applied = ApplyElementList(list.lines, 1,
                                          [&](const std::vector<std::string>& l, int k) {
                                              try {
                                                  const orbit::Tle tle("CMS", l[size_t(k) * 7 + 3],
                                                                       l[size_t(k) * 7 + 4]);
                                                  loadedName = l[size_t(k) * 7];
                                                  return tle.NoradNumber() == 25544u ? 1 : -35;
                                              } catch (const std::exception&) {
                                                  return -35;
                                              }
                                          },
                                          data / "kjz.dat", {});
    EXPECT_EQ(applied.result, 1);
    EXPECT_TRUE(applied.saved);
    EXPECT_EQ(loadedName, "国际空间站");
    // The saved file must read back as exactly the fourteen published lines.
    EXPECT_EQ(platform::ReadLines(data / "kjz.dat", true).value_or(std::vector<std::string>{}),
              NewElementFile());

    // The notice verifies against the test key's modulus.
    const std::string modulus =
        server::ReadRsaPrivateKey(platform::ReadFileBytes(kKey).value_or("")).modulusHex;
    auto notice = FetchNotice("localhost", server.Port(), timeouts);
    ASSERT_EQ(notice.code, 1);
    auto shown = DecideUpgradeNotice(notice.buffer, modulus, std::nullopt, "localhost");
    EXPECT_TRUE(shown.accepted);
    EXPECT_TRUE(shown.showDialog);
    EXPECT_FALSE(shown.forced);
    EXPECT_EQ(shown.latest, 20230301);
    EXPECT_EQ(shown.noticeText, "新版本改进了凌日预报");
    // The client's current tag is T6 and the server's is T7, so the block must be reported as
    // changed and must carry the new tag.
    const auto fields = DecideServerBlock(notice.buffer, modulus, "localhost",
                                          DefaultRequestLine("localhost"), "T6", true, true);
    EXPECT_TRUE(fields.accepted);
    EXPECT_TRUE(fields.changed);
    EXPECT_EQ(fields.newDataTag, "T7");

    // The command-line program does the same against the same server.
#ifdef TQ_CLI_BIN
    if (::access(TQ_CLI_BIN, X_OK) == 0) {
        // The CLI gets its own data directory with the same old file, so its results do not depend
        // on the library run above.
        const fs::path cliData = dir / "cli";
        fs::create_directories(cliData);
        ASSERT_TRUE(platform::WriteFileAtomic(cliData / "kjz.dat", *platform::Utf8ToGbk(oldFile)));
        const std::string port = std::to_string(server.Port());
        // Pointed at a port where nothing listens, the download must exit with 1. The next check
        // confirms the old file is left byte for byte.
        EXPECT_EQ(
            RunProgram({TQ_CLI_BIN, "--data", cliData.string(), "download", "--host", "localhost",
                        "--port", std::to_string(testnet::LoopbackServer::UnusedPort())}),
            1);
        EXPECT_EQ(platform::ReadFileBytes(cliData / "kjz.dat"), platform::Utf8ToGbk(oldFile));
        // Against nginx the same command exits 0 and writes the new element file.
        EXPECT_EQ(RunProgram({TQ_CLI_BIN, "--data", cliData.string(), "download", "--host",
                              "localhost", "--port", port}),
                  0);
        EXPECT_EQ(
            platform::ReadLines(cliData / "kjz.dat", true).value_or(std::vector<std::string>{}),
            NewElementFile());
        // The notice command verifies the signed page against the modulus given on the command
        // line.
        EXPECT_EQ(RunProgram({TQ_CLI_BIN, "--data", cliData.string(), "notice", "--host",
                              "localhost", "--port", port, "--modulus", modulus}),
                  0);
    }
#endif

    // A tampered notice page is rejected.
    std::string page = platform::ReadFileBytes(www / "sj.htm").value_or("");
    // Looks for the first digit after the seven-character "[DATA1]" marker. Swapping 1 and 2
    // guarantees the byte actually changes.
    const size_t digit = page.find_first_of("0123456789", page.find("[DATA1]") + 7);
    ASSERT_NE(digit, std::string::npos);
    page[digit] = page[digit] == '1' ? '2' : '1';
    ASSERT_TRUE(platform::WriteFileAtomic(www / "sj.htm", page));
    notice = FetchNotice("localhost", server.Port(), timeouts);
    // The fetch itself still succeeds, so the rejection on the next line comes from signature
    // verification, not from transport.
    ASSERT_EQ(notice.code, 1);
    EXPECT_FALSE(DecideUpgradeNotice(notice.buffer, modulus, std::nullopt, "localhost").accepted);

    // The pages the window opens are served.
    for (const char* path : {"/sjxz.htm", "/qvt/gl.htm"}) {
        platform::HttpClient c(timeouts);
        platform::HttpResponse r;
        ASSERT_EQ(c.Get(DataServerRequest("localhost", server.Port(),
                                          std::string("GET http://localhost") + path + " HTTP/1.1",
                                          200000),
                        r),
                  platform::NetStatus::Ok);
        EXPECT_EQ(r.statusCode, 200) << path;
    }
}
