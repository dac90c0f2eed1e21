// A scripted HTTP server on 127.0.0.1 for the client tests: it answers each request with
// the next scripted reply and stops by itself when the script is done or its lifetime ends.
#pragma once

#include "tests/support/Socket.h"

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
        listener_ = sock::ListenLoopback(4, port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer()
    {
        stop_ = true;
        thread_.join();
        sock::Close(listener_);
    }
    uint16_t Port() const { return port_; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // A port on which nothing listens (bound, then released).
    static uint16_t UnusedPort() { return sock::UnusedPort(); }

private:
    int MillisLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        return left.count() < 0 ? 0 : int(std::min<long long>(left.count(), 50));
    }
    bool Expired() const { return stop_ || std::chrono::steady_clock::now() >= deadline_; }

    // Waits for readable data; false when the time is up.
    bool WaitReadable(sock::Socket s)
    {
        while (!Expired()) {
            if (sock::WaitReadable(s, MillisLeft())) return true;
        }
        return false;
    }

    void Run()
    {
        size_t next = 0;
        while (next < script_.size() && !Expired()) {
            if (!WaitReadable(listener_)) return;
            const sock::Socket c = sock::Accept(listener_);
            if (c == sock::kNone) continue;
            sock::SetNoDelay(c);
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
                    const long n = sock::Recv(c, buf, sizeof buf);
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
                    while (WaitReadable(c) && sock::Recv(c, buf, sizeof buf) > 0) {}
                    open = false;
                    break;
                }
                const size_t step = r.segment ? r.segment : r.bytes.size();
                for (size_t at = 0; at < r.bytes.size() && !Expired(); at += step) {
                    const std::string piece = r.bytes.substr(at, step);
                    if (sock::Send(c, piece.data(), piece.size()) < 0) break;
                    if (r.segment) std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
                if (r.resetAfter) {
                    sock::ResetOnClose(c);
                    open = false;
                }
                if (r.closeAfter) open = false;
            }
            sock::Close(c);
        }
    }

    std::vector<ScriptedReply> script_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    sock::Socket listener_ = sock::kNone;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

} // namespace testnet
