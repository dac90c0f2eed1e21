/*
 * Talks to one server over an IPv4 TCP socket and reads whole HTTP/1.x responses, with every
 * socket wait bounded by poll. Connect resolves and connects, the connect itself within the
 * connect time-out; Send and ReceiveHttpResponse each get the receive time-out, counted from their
 * call. Bytes read but not yet used stay in pending_, so a next response that arrived early is
 * kept for the next call on a reused connection, and Close drops them. ReceiveHttpResponse finds
 * the head, skips interim 1xx responses, and frames the body by chunked encoding, then
 * Content-Length, then connection close, checking maxBytes throughout.
 */
#include "platform/TcpClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Negative time left becomes 0, so poll returns at once; the cap keeps the value in int range.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::clamp<long long>(left.count(), 0, 1LL << 30));
}

// poll() that survives signals; true when the wanted event arrived before the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    // After EINTR the time left is computed again, so the deadline still holds.
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
        // Also true for error or hang-up events, which poll reports unasked; the following call
        // then sees the failure.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, word.size()), word)) return true;
    return false;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// lengthValid turns false for a malformed Content-Length or one that disagrees with an earlier
// one.
struct Head {
    int status = 0;
    bool http10 = false;
    bool chunked = false;
    bool hasLength = false;
    bool lengthValid = true;
    unsigned long long length = 0;
    bool closeAnnounced = false;
    bool keepAliveAnnounced = false;
};

// Status line and headers; false when the status line is not HTTP.
bool ParseHead(std::string_view head, Head& h)
{
    size_t lineEnd = head.find('\n');
    std::string_view status = TrimBlanks(head.substr(0, lineEnd));
    if (status.size() < 12 || status.substr(0, 5) != "HTTP/") return false;
    h.http10 = status.substr(0, 8) == "HTTP/1.0";
    const size_t sp = status.find(' ');
    // The code is the three characters after the first space; fewer than three fail.
    if (sp == std::string_view::npos || sp + 4 > status.size()) return false;
    int code = 0;
    for (size_t i = sp + 1; i < sp + 4; ++i) {
        if (status[i] < '0' || status[i] > '9') return false;
        code = code * 10 + (status[i] - '0');
    }
    h.status = code;
    // Lines without a colon are skipped; the loop ends at the last newline or at the end of head.
    while (lineEnd != std::string_view::npos && lineEnd + 1 < head.size()) {
        const size_t start = lineEnd + 1;
        lineEnd = head.find('\n', start);
        const std::string_view line = TrimBlanks(head.substr(start, lineEnd - start));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            unsigned long long v = 0;
            // At most 18 digits keeps v below 10^18, well inside 64 bits.
            bool ok = !value.empty() && value.size() <= 18;
            for (char c : value) {
                if (c < '0' || c > '9')
                    ok = false;
                else
                    v = v * 10 + unsigned(c - '0');
            }
            if (!ok || (h.hasLength && v != h.length)) h.lengthValid = false;
            h.hasLength = true;
            h.length = v;
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            if (ContainsNoCase(value, "chunked")) h.chunked = true;
        } else if (EqualsNoCase(name, "Connection")) {
            if (ContainsNoCase(value, "close")) h.closeAnnounced = true;
            if (ContainsNoCase(value, "keep-alive")) h.keepAliveAnnounced = true;
        }
    }
    return true;
}

} // namespace

TcpClient::TcpClient(NetTimeouts timeouts) : timeouts_(timeouts)
{
}

TcpClient::~TcpClient()
{
    Close();
}

void TcpClient::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Unused bytes of the old connection must not be read as part of the next response.
    pending_.clear();
}

NetStatus TcpClient::Connect(const std::string& host, uint16_t port)
{
    Close();
    // SOCK_CLOEXEC keeps the socket from being inherited by programs this one starts.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return NetStatus::SocketFailed;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty name or one over 255 characters fails as a lookup without calling getaddrinfo.
    if (host.empty() || host.size() > 255 ||
        ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        if (found) ::freeaddrinfo(found);
        ::close(fd);
        return NetStatus::LookupFailed;
    }
    sockaddr_in address{};
    // Only the first address is tried; the copy is bounded by both sizes.
    std::memcpy(&address, found->ai_addr, std::min<size_t>(sizeof address, found->ai_addrlen));
    ::freeaddrinfo(found);
    // getaddrinfo was given no service, so the port has to be set here.
    address.sin_family = AF_INET;
    address.sin_port = htons(port);

    // A non-blocking connect bounded by poll gives the connect time-out; the socket then
    // goes back to blocking mode with every later wait bounded by poll as well.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = Clock::now() + timeouts_.connect;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // EINPROGRESS is the normal answer of a non-blocking connect; writability then signals the
    // end, and SO_ERROR says whether it succeeded.
    if (rc != 0 && errno == EINPROGRESS) {
        int soError = 0;
        socklen_t len = sizeof soError;
        if (WaitFor(fd, POLLOUT, deadline) &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
            rc = 0;
    }
    // Immediate refusal, time-out and a nonzero SO_ERROR all end here.
    if (rc != 0) {
        ::close(fd);
        return NetStatus::ConnectFailed;
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    return NetStatus::Ok;
}

NetStatus TcpClient::Send(std::string_view bytes)
{
    if (fd_ < 0) return NetStatus::SendFailed;
    // One deadline for the whole send, however many partial writes it takes.
    const auto deadline = Clock::now() + timeouts_.receive;
    while (!bytes.empty()) {
        if (!WaitFor(fd_, POLLOUT, deadline)) return NetStatus::SendFailed;
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error rather than SIGPIPE;
        // MSG_DONTWAIT keeps the call from blocking though the socket is in blocking mode.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // EAGAIN after poll said writable goes back to poll with the same deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return NetStatus::SendFailed;
        }
        bytes.remove_prefix(size_t(n));
    }
    return NetStatus::Ok;
}

TcpClient::ReadResult TcpClient::ReadMore(Clock::time_point deadline)
{
    char buffer[16384];
    for (;;) {
        if (!WaitFor(fd_, POLLIN, deadline)) return ReadResult::Failed;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            pending_.append(buffer, size_t(n));
            return ReadResult::Data;
        }
        if (n == 0) return ReadResult::Closed;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return ReadResult::Failed;
    }
}

NetStatus TcpClient::ReceiveHttpResponse(size_t maxBytes, HttpResponse& response)
{
    response = HttpResponse{};
    if (fd_ < 0) return NetStatus::ReceiveFailed;
    const auto deadline = Clock::now() + timeouts_.receive;
    bool closed = false;
    // Makes pending_ hold at least n bytes; false on close, failure or time-out.
    auto need = [&](size_t n) {
        // Once the peer has closed, no further read is attempted and a shortfall fails at once.
        while (pending_.size() < n) {
            if (closed) return false;
            const ReadResult r = ReadMore(deadline);
            if (r == ReadResult::Failed) return false;
            if (r == ReadResult::Closed) closed = true;
        }
        return true;
    };

    for (;;) { // interim 1xx responses are skipped
        size_t headEnd = std::string::npos, bodyStart = 0;
        for (;;) {
            // Either blank-line form ends the head, whichever comes first: for "HTTP/1.1 200
            // OK\r\n\r\n", headEnd is 15 and bodyStart 19.
            const size_t crlf = pending_.find("\r\n\r\n");
            const size_t lf = pending_.find("\n\n");
            if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
                headEnd = crlf;
                bodyStart = crlf + 4;
            } else if (lf != std::string::npos) {
                headEnd = lf;
                bodyStart = lf + 2;
            }
            if (headEnd != std::string::npos) break;
            // Checked before each read, so a server that never ends its head is stopped once
            // pending_ passes maxBytes.
            if (pending_.size() > maxBytes) return NetStatus::TooLarge;
            if (!need(pending_.size() + 1)) return NetStatus::ReceiveFailed;
        }
        if (bodyStart > maxBytes) return NetStatus::TooLarge;

        Head head;
        if (!ParseHead(std::string_view(pending_).substr(0, headEnd), head))
            return NetStatus::ReceiveFailed;
        response.statusCode = head.status;
        // 100 to 199 except 101 are interim: their head is dropped and the next head is searched
        // for in what is left; 101 is a final answer.
        if (head.status >= 100 && head.status < 200 && head.status != 101) {
            pending_.erase(0, bodyStart);
            continue;
        }
        // HTTP/1.0 closes unless keep-alive is announced; later versions only on an explicit
        // close.
        response.connectionClosed =
            head.closeAnnounced || (head.http10 && !head.keepAliveAnnounced);

        // These answers carry no body; the only 1xx that reaches this test is 101.
        if (head.status == 204 || head.status == 304 || (head.status >= 100 && head.status < 200)) {
            response.text = pending_.substr(0, bodyStart);
            pending_.erase(0, bodyStart);
        } else if (head.chunked) {
            // text starts with the head, so the result is the head followed by the de-chunked
            // body.
            std::string text = pending_.substr(0, bodyStart);
            size_t pos = bodyStart;
            for (;;) {
                size_t eol;
                while ((eol = pending_.find('\n', pos)) == std::string::npos) {
                    // A chunk-size line longer than 1024 bytes is refused.
                    if (pending_.size() - pos > 1024) return NetStatus::ReceiveFailed;
                    if (!need(pending_.size() + 1)) return NetStatus::ReceiveFailed;
                }
                unsigned long long size = 0;
                size_t digits = 0;
                // Hex digits are read up to the first other character, which skips a chunk
                // extension and the CR: "1a;x=y\r\n" gives 26.
                for (size_t i = pos; i < eol; ++i) {
                    const char c = pending_[i];
                    int v = -1;
                    if (c >= '0' && c <= '9')
                        v = c - '0';
                    else if (c >= 'a' && c <= 'f')
                        v = c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F')
                        v = c - 'A' + 10;
                    if (v < 0) break;
                    if (++digits > 15) return NetStatus::ReceiveFailed;
                    size = size * 16 + unsigned(v);
                }
                if (digits == 0) return NetStatus::ReceiveFailed;
                pos = eol + 1;
                if (size == 0) {
                    // Trailer lines up to the empty line that ends the message.
                    for (;;) {
                        while ((eol = pending_.find('\n', pos)) == std::string::npos) {
                            if (pending_.size() - pos > 8192) return NetStatus::ReceiveFailed;
                            if (!need(pending_.size() + 1)) return NetStatus::ReceiveFailed;
                        }
                        const bool empty = eol == pos || (eol == pos + 1 && pending_[pos] == '\r');
                        pos = eol + 1;
                        if (empty) break;
                    }
                    break;
                }
                // text holds the head too, so maxBytes bounds head plus body.
                if (text.size() + size > maxBytes) return NetStatus::TooLarge;
                if (!need(pos + size_t(size))) return NetStatus::ReceiveFailed;
                text.append(pending_, pos, size_t(size));
                pos += size_t(size);
                // Chunk data must be followed by CRLF or a bare LF.
                if (!need(pos + 1)) return NetStatus::ReceiveFailed;
                if (pending_[pos] == '\r') {
                    if (!need(pos + 2)) return NetStatus::ReceiveFailed;
                    ++pos;
                }
                if (pending_[pos] != '\n') return NetStatus::ReceiveFailed;
                ++pos;
            }
            response.text = std::move(text);
            // Only this message is erased; bytes of a next response stay in pending_.
            pending_.erase(0, pos);
        } else if (head.hasLength) {
            if (!head.lengthValid) return NetStatus::ReceiveFailed;
            // Cannot underflow, as bodyStart <= maxBytes was checked above: with maxBytes 200000
            // and a 300-byte head, the body may be 199700 bytes.
            if (head.length > maxBytes - bodyStart) return NetStatus::TooLarge;
            const size_t total = bodyStart + size_t(head.length);
            if (!need(total)) return NetStatus::ReceiveFailed;
            // Bytes past the stated length stay in pending_ for the next response.
            response.text = pending_.substr(0, total);
            pending_.erase(0, total);
        } else {
            // No framing: the body runs to the close.
            while (!closed) {
                if (pending_.size() > maxBytes) return NetStatus::TooLarge;
                const ReadResult r = ReadMore(deadline);
                if (r == ReadResult::Failed) return NetStatus::ReceiveFailed;
                if (r == ReadResult::Closed) closed = true;
            }
            if (pending_.size() > maxBytes) return NetStatus::TooLarge;
            response.text = std::move(pending_);
            pending_.clear();
            response.connectionClosed = true;
        }
        // A close seen while a framed body was read also marks the connection as used up.
        if (closed) response.connectionClosed = true;
        return NetStatus::Ok;
    }
}

} // namespace platform
