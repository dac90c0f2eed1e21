// A scripted HTTP server on 127.0.0.1 for the client tests: it answers each request with
// the next scripted reply and stops by itself when the script is done or its lifetime ends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

struct ScriptedReply {
    std::string bytes;
    size_t segment = 0;      // > 0: sent in pieces of this size, each pushed out on its own
    bool silent = false;     // read the request, then say nothing until the client gives up
    bool closeAfter = false; // close the connection after the reply
    bool resetAfter = false; // close with a reset right after the reply
};

inline std::string HttpOk(const std::string& body, const std::string& extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHeaders + "\r\n" + body;
}

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<ScriptedReply> script,
                            std::chrono::milliseconds lifetime = std::chrono::milliseconds(5000))
        : script_(std::move(script)), deadline_(std::chrono::steady_clock::now() + lifetime)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // A port on which nothing listens (bound, then released).
    static uint16_t UnusedPort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

private:
    int MillisLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        return left.count() < 0 ? 0 : int(std::min<long long>(left.count(), 50));
    }
    bool Expired() const { return stop_ || std::chrono::steady_clock::now() >= deadline_; }

    // Waits for readable data; false when the time is up.
    bool WaitReadable(int fd)
    {
        while (!Expired()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, MillisLeft()) > 0) return true;
        }
        return false;
    }

    void Run()
    {
        size_t next = 0;
        while (next < script_.size() && !Expired()) {
            if (!WaitReadable(listener_)) return;
            const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            const int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string in;
            bool open = true;
            while (open && next < script_.size() && !Expired()) {
                size_t end;
                while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                    if (!WaitReadable(c)) {
                        open = false;
                        break;
                    }
                    char buf[4096];
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    in.append(buf, size_t(n));
                }
                if (!open) break;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.push_back(in.substr(0, end + 4));
                }
                in.erase(0, end + 4);
                const ScriptedReply& r = script_[next++];
                if (r.silent) {
                    char buf[256];
                    while (WaitReadable(c) && ::recv(c, buf, sizeof buf, 0) > 0) {}
                    open = false;
                    break;
                }
                const size_t step = r.segment ? r.segment : r.bytes.size();
                for (size_t at = 0; at < r.bytes.size() && !Expired(); at += step) {
                    const std::string piece = r.bytes.substr(at, step);
                    if (::send(c, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
                    if (r.segment) std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
                if (r.resetAfter) {
                    linger l{1, 0};
                    ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                    open = false;
                }
                if (r.closeAfter) open = false;
            }
            ::close(c);
        }
    }

    std::vector<ScriptedReply> script_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

} // namespace testnet
