// `update` and `import` of the command-line program against a real nginx over HTTPS on a
// loopback port, serving recorded replies of the public element source at its path, with a
// CA and server certificate made by openssl for the test.
#include "platform/Files.h"
#include "platform/Gbk.h"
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
#include <filesystem>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kTleDir = std::string(TQ_FIXTURE_DIR) + "/tle/";

std::string FindProgram(std::initializer_list<const char*> paths)
{
    for (const char* p : paths)
        if (::access(p, X_OK) == 0) return p;
    return {};
}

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

// The element lines of a reply (CR removed).
std::pair<std::string, std::string> ElementLines(const std::string& reply)
{
    auto lines = platform::SplitLines(reply);
    return {lines[1], lines[2]};
}

class HttpsNginx {
public:
    HttpsNginx(const std::string& binary, const fs::path& dir) : dir_(dir)
    {
        port_ = testnet::LoopbackServer::UnusedPort();
        const std::string d = dir.string();
        const std::string conf =
            "daemon off;\nmaster_process off;\npid " + d + "/nginx.pid;\nerror_log " + d +
            "/error.log;\nevents { worker_connections 32; }\nhttp {\n  access_log off;\n"
            "  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d + "/proxy;\n"
            "  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n"
            "  scgi_temp_path " + d + "/scgi;\n"
            "  server {\n"
            "    listen 127.0.0.1:" + std::to_string(port_) + " ssl;\n"
            "    server_name localhost;\n"
            "    ssl_certificate " + d + "/server.crt;\n"
            "    ssl_certificate_key " + d + "/server.key;\n"
            "    root " + d + "/www;\n"
            "    default_type text/plain;\n"
            // The source's path; every other scenario lives under a path of its own.
            "    location = /NORAD/elements/gp.php { try_files /gp/$arg_CATNR.txt =404; }\n"
            "    location ~ ^/(?<case>[a-z]+)/gp\\.php$ { try_files /$case/$arg_CATNR.txt =404; }\n"
            "    location = /blocked/gp.php { return 403; }\n"
            "    location = /broken/gp.php { return 500 \"" + Escape(ReplyOf("../css_week.tle", "48274")) + "\"; }\n"
            "  }\n}\n";
        platform::WriteFileAtomic(dir / "nginx.conf", conf);
        std::vector<std::string> argv = {binary, "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
        // Ready when the error log shows no failure and the port accepts connections.
        for (int i = 0; i < 100 && pid_ > 0 && !ready_; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port_);
            ready_ = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            int status;
            if (!ready_ && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
            if (!ready_) ::usleep(50000);
        }
    }
    ~HttpsNginx()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }
    std::string Url(const std::string& path) const
    {
        return "https://localhost:" + std::to_string(port_) + path + "?CATNR={catnr}&FORMAT=TLE";
    }
    std::string Log() const { return platform::ReadFileBytes(dir_ / "error.log").value_or(""); }

private:
    static std::string Escape(const std::string& s)
    {
        std::string out;
        for (char c : s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    fs::path dir_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    bool ready_ = false;
};

} // namespace

TEST(UpdateOverHttps, RecordedRepliesUpdateWaitAndRefuse)
{
    const std::string nginx = FindProgram({"/usr/sbin/nginx", "/usr/local/sbin/nginx"});
    const std::string openssl = FindProgram({"/usr/bin/openssl", "/usr/local/bin/openssl"});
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
    platform::WriteFileAtomic(dir / "san.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    ASSERT_EQ(RunProgram({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "ca.key",
                   "-out", d + "ca.crt", "-subj", "/CN=tiaoqiong test CA", "-days", "2"}),
              0);
    ASSERT_EQ(RunProgram({openssl, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "server.key",
                   "-out", d + "server.csr", "-subj", "/CN=localhost"}),
              0);
    ASSERT_EQ(RunProgram({openssl, "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey",
                   d + "ca.key", "-CAcreateserial", "-out", d + "server.crt", "-days", "2",
                   "-extfile", d + "san.ext"}),
              0);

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

    HttpsNginx server(nginx, dir);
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
