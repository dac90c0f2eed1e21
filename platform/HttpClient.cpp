#include "platform/HttpClient.h"
#include "platform/SocketOpen.h"

#include "buildconfig.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {

namespace {

// libcurl's global set-up is not thread-safe; the first client of any thread does it once.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer has seen, shared with libcurl's callbacks.
struct Transfer {
    size_t limit = 0;
    size_t wireBytes = 0; // everything read: headers, body with its chunk framing, trailers
    bool tooLarge = false;
    bool resolved = false;  // a socket was opened, so the name was looked up
    bool connected = false; // the request was about to go out on a connection
    HttpResponse* response = nullptr;
};

bool CountRead(Transfer& t, size_t n)
{
    t.wireBytes += n;
    if (t.wireBytes > t.limit) t.tooLarge = true;
    return !t.tooLarge;
}

int OnDebug(CURL*, curl_infotype type, char*, size_t size, void* user)
{
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN)
        CountRead(*static_cast<Transfer*>(user), size);
    return 0;
}

// Called often while data flows (and at least once a second): ends a transfer whose framing
// alone (long chunk extensions, endless trailers) has passed the limit.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->tooLarge ? 1 : 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& head = t.response->head;
    // A new status line: an interim 1xx reply or a proxy's reply came before this one.
    if (n >= 5 && std::string_view(data, 5) == "HTTP/") head.clear();
    if (head.size() + n > t.limit) {
        t.tooLarge = true;
        return 0;
    }
    head.append(data, n);
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& body = t.response->body;
    if (t.tooLarge || t.response->head.size() + body.size() + n > t.limit) {
        t.tooLarge = true;
        return 0;
    }
    body.append(data, n);
    return n;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    static_cast<Transfer*>(user)->resolved = true;
    return OpenPrivateSocket(*address);
}

int OnRequestReady(void* user, char*, char*, int, int)
{
    static_cast<Transfer*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
}

NetStatus StatusOf(CURLcode code, const Transfer& t)
{
    if (t.tooLarge) return NetStatus::TooLarge;
    switch (code) {
    case CURLE_OK: return NetStatus::Ok;
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return NetStatus::LookupFailed;
    case CURLE_COULDNT_CONNECT: return NetStatus::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        if (t.connected) return NetStatus::ReceiveFailed;
        return t.resolved ? NetStatus::ConnectFailed : NetStatus::LookupFailed;
    case CURLE_SEND_ERROR: return NetStatus::SendFailed;
    case CURLE_FILESIZE_EXCEEDED: return NetStatus::TooLarge;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR: return NetStatus::TlsFailed;
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY: return NetStatus::SocketFailed;
    default: return NetStatus::ReceiveFailed;
    }
}

long Milliseconds(std::chrono::milliseconds d)
{
    return d.count() < 1 ? 1L : long(d.count());
}

} // namespace

std::string UserAgent()
{
    return std::string("tiaoqiong/") + TQ_VERSION;
}

HttpClient::HttpClient(NetTimeouts timeouts) : timeouts_(timeouts)
{
    GlobalInit();
    curl_ = curl_easy_init();
}

HttpClient::~HttpClient()
{
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

NetStatus HttpClient::Get(const HttpRequest& request, HttpResponse& response)
{
    response = HttpResponse{};
    CURL* c = static_cast<CURL*>(curl_);
    if (!c) return NetStatus::SocketFailed;
    curl_easy_reset(c); // options only: the connection cache stays

    Transfer t;
    t.limit = request.maxBytes;
    t.response = &response;
    char error[CURL_ERROR_SIZE] = {};

    curl_slist* headers = nullptr;
    bool ok = true;
    for (const auto& h : request.headers) {
        curl_slist* grown = curl_slist_append(headers, h.c_str());
        if (!grown) ok = false;
        else headers = grown;
    }
    // No Accept line: the data server's requests carry only what it expects.
    if (curl_slist* grown = curl_slist_append(headers, "Accept:")) headers = grown;

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    if (!request.requestTarget.empty())
        curl_easy_setopt(c, CURLOPT_REQUEST_TARGET, request.requestTarget.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent().c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM for time-outs
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(timeouts_.connect));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, Milliseconds(timeouts_.connect + timeouts_.receive));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // The given certificate and, through the folder, the system's as well.
        curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // the debug callback sees the raw bytes read
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &OnRequestReady);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);

    const CURLcode code = ok ? curl_easy_perform(c) : CURLE_OUT_OF_MEMORY;
    curl_slist_free_all(headers);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = int(status);
    const NetStatus result = StatusOf(code, t);
    if (result != NetStatus::Ok) {
        response.error = error[0] ? error : curl_easy_strerror(code);
        if (result == NetStatus::TooLarge) response.error = "reply longer than the limit";
    }
    return result;
}

} // namespace platform
