// A real nginx serving HTTPS on a loopback port from dir/www, with the certificate
// dir/server.crt signed by a test CA (MakeTestCertificates). The source's path
// /NORAD/elements/gp.php answers with www/gp/<CATNR>.txt; /<case>/gp.php with
// www/<case>/<CATNR>.txt (404 when missing); /blocked answers 403, /broken 500.
#pragma once

#include "platform/Files.h"
#include "tests/netservice/LoopbackServer.h"
#include "tests/support/Spawn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace testnet {

inline std::string FindProgram(std::initializer_list<const char*> paths)
{
    for (const char* p : paths)
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// dir/ca.crt (the CA to trust) and dir/server.crt and .key for localhost and 127.0.0.1.
inline bool MakeTestCertificates(const std::string& openssl, const std::filesystem::path& dir)
{
    const std::string d = dir.string() + "/";
    auto run = [](const std::vector<std::string>& argv) {
        return testproc::Run(argv, "/dev/null", "/dev/null") == 0;
    };
    return platform::WriteFileAtomic(dir / "san.ext",
                                     "subjectAltName=DNS:localhost,IP:127.0.0.1\n") &&
           run({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "ca.key",
                "-out", d + "ca.crt", "-subj", "/CN=tiaoqiong test CA", "-days", "2"}) &&
           run({openssl, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "server.key",
                "-out", d + "server.csr", "-subj", "/CN=localhost"}) &&
           run({openssl, "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey",
                d + "ca.key", "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile",
                d + "san.ext"});
}

// The start of an nginx.conf for one foreground process whose files all stay in the folder
// d, up to the inside of its http block; the caller adds its servers and the closing brace.
inline std::string NginxConfHead(const std::string& d)
{
    return "daemon off;\nmaster_process off;\npid " + d + "/nginx.pid;\nerror_log " + d +
           "/error.log;\nevents { worker_connections 32; }\nhttp {\n  access_log off;\n" +
           "  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d + "/proxy;\n" +
           "  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n" +
           "  scgi_temp_path " + d + "/scgi;\n";
}

class HttpsNginx {
public:
    HttpsNginx(const std::string& binary, const std::filesystem::path& dir,
               const std::string& brokenBody = "")
        : dir_(dir)
    {
        port_ = testnet::LoopbackServer::UnusedPort();
        const std::string d = dir.string();
        const std::string conf =
            NginxConfHead(d) +
            "  server {\n"
            "    listen 127.0.0.1:" +
            std::to_string(port_) +
            " ssl;\n"
            "    server_name localhost;\n"
            "    ssl_certificate " +
            d +
            "/server.crt;\n"
            "    ssl_certificate_key " +
            d +
            "/server.key;\n"
            "    root " +
            d +
            "/www;\n"
            "    default_type text/plain;\n"
            // The source's path; every other scenario lives under a path of its own.
            "    location = /NORAD/elements/gp.php { try_files /gp/$arg_CATNR.txt =404; }\n"
            "    location ~ ^/(?<case>[a-z]+)/gp\\.php$ { try_files /$case/$arg_CATNR.txt =404; }\n"
            "    location = /blocked/gp.php { return 403; }\n"
            "    location = /broken/gp.php { return 500 \"" +
            Escape(brokenBody) +
            "\"; }\n"
            "  }\n}\n";
        platform::WriteFileAtomic(dir / "nginx.conf", conf);
        std::vector<std::string> argv = {binary,           "-p", d, "-e", d + "/error.log", "-c",
                                         d + "/nginx.conf"};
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
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    bool ready_ = false;
};

} // namespace testnet
