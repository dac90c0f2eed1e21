// The program's one HTTP client: a blocking IPv4 TCP connection over POSIX sockets that
// sends request texts and reads complete HTTP responses. Every wait is bounded, so a
// silent server costs a time-out, never a hung worker.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Outcome codes; the negative values are the download's own result codes, so callers
// can pass them on unchanged.
enum class NetStatus : int {
    Ok = 1,
    SocketFailed = -1,  // no socket could be created
    LookupFailed = -2,  // host name not resolved
    ConnectFailed = -3, // refused, unreachable or connect time-out
    SendFailed = -4,
    ReceiveFailed = -6, // time-out, reset or closed before the response was complete
    TooLarge = -36,     // response longer than the caller's limit
};

struct NetTimeouts {
    std::chrono::milliseconds connect{10000};
    // Deadline for one whole response, counted from the start of its receipt.
    std::chrono::milliseconds receive{20000};
};

struct HttpResponse {
    int statusCode = 0;
    // Status line, headers and body as they came; a chunked body is given de-chunked.
    std::string text;
    // The server closed the connection or announced it will ("Connection: close").
    bool connectionClosed = false;
};

class TcpClient {
public:
    explicit TcpClient(NetTimeouts timeouts = {});
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Closes any former connection first. The host is resolved to its first IPv4 address.
    NetStatus Connect(const std::string& host, uint16_t port);
    NetStatus Send(std::string_view bytes);
    // Reads one response whose status line, headers and body together are at most
    // maxBytes long: by Content-Length, chunked encoding or up to the close.
    NetStatus ReceiveHttpResponse(size_t maxBytes, HttpResponse& response);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    enum class ReadResult { Data, Closed, Failed };
    ReadResult ReadMore(std::chrono::steady_clock::time_point deadline);

    NetTimeouts timeouts_;
    int fd_ = -1;
    std::string pending_; // bytes received beyond the last response
};

} // namespace platform
