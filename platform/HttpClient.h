// The program's one HTTP client, on libcurl: plain HTTP for the data server, HTTPS with
// verification always on for the public element source. Every wait is bounded (host-name
// lookup and connect by the connect time-out, the whole exchange by both time-outs) and
// every byte read counts against the caller's limit, so a silent or endless server costs a
// time-out or a refusal, never a hung worker or unbounded memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Outcome codes; the negative values are the data-server download's own result codes, so
// callers can pass them on unchanged.
enum class NetStatus : int {
    Ok = 1,
    SocketFailed = -1,  // the client could not be set up
    LookupFailed = -2,  // host name not resolved (or no host at all)
    ConnectFailed = -3, // refused, unreachable or connect time-out
    SendFailed = -4,
    ReceiveFailed = -6, // time-out, reset or closed before the response was complete
    TlsFailed = -7,     // TLS handshake failed or the certificate is not trusted
    TooLarge = -36,     // more bytes than the caller's limit
};

struct NetTimeouts {
    std::chrono::milliseconds connect{10000}; // lookup and connect (and TLS handshake)
    // Added to the connect time-out, this bounds one whole exchange.
    std::chrono::milliseconds receive{20000};
};

struct HttpRequest {
    std::string url; // scheme://host[:port]/path: where to connect and, by default, what to ask
    // Sent as the request target instead of the url's path when not empty (the data server
    // expects the absolute form "http://host/path").
    std::string requestTarget;
    // Extra header lines, "Name: value"; "Host:x" replaces the default Host line as given.
    std::vector<std::string> headers;
    // Limit on every byte read for this request: status lines, headers, chunk framing,
    // trailers and body.
    size_t maxBytes = 200000;
    std::string caFile; // a CA certificate trusted besides the system's
};

struct HttpResponse {
    int statusCode = 0;
    std::string head; // status line and headers of the final response, as received
    std::string body; // de-chunked
    std::string error; // libcurl's words for a failure, for messages
    std::string Text() const { return head + body; }
};

// "tiaoqiong/<version>", sent with every request.
std::string UserAgent();

class HttpClient {
public:
    explicit HttpClient(NetTimeouts timeouts = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One GET. Requests of one client reuse its connection when the server keeps it open,
    // and open a new one when it was closed. Any status code counts as received (Ok); the
    // caller judges it.
    NetStatus Get(const HttpRequest& request, HttpResponse& response);

private:
    NetTimeouts timeouts_;
    void* curl_ = nullptr;
};

} // namespace platform
