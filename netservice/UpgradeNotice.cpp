/*
 * Reads the signed blocks of a notice page fetched from the data server and turns them into
 * decisions. FetchNotice gets the page as text; OpenSignedBlock pulls a decimal number between two
 * tags, raises it to the public exponent modulo the given modulus, and keeps the result only when
 * its checksum holds. Block 1 decides whether an upgrade dialog is shown and what goes in the
 * cache file that ReadCachedLatest reads back. Blocks 2 and 3 together carry new server settings
 * that DecideServerBlock compares with the stored ones.
 */
#include "netservice/UpgradeNotice.h"

#include "netservice/BigInt.h"
#include "netservice/ElementDownload.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Text.h"

namespace netservice {

namespace {

// Limit of the buffer that the blocks are searched in (the reply is at most 10000 bytes).
constexpr size_t kMaxSearchedBuffer = 9990;

// Little-endian: byte at holds the lowest eight bits. The caller must keep at + 3 inside the
// plaintext.
int32_t ReadInt32LE(const Plaintext& p, size_t at)
{
    const uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                       uint32_t(p[at + 3]) << 24;
    return int32_t(v);
}

// Stops at the first zero byte or after n bytes, whichever comes first, so a field filled to its
// full width gets no terminator.
std::string TextUpToNul(const uint8_t* bytes, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n && bytes[i] != 0; ++i) s.push_back(char(bytes[i]));
    return s;
}

} // namespace

// Shifts each byte in from the top, eight shift-and-xor steps per byte, then xors a fixed constant
// into the result. An empty span gives that constant.
uint16_t NoticeChecksum(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc = uint16_t(crc ^ (b << 8));
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return uint16_t(crc ^ 0x2010);
}

std::optional<Plaintext> OpenSignedBlock(std::string_view noticeBuffer, std::string_view openTag,
                                         std::string_view closeTag, std::string_view modulusHex)
{
    // Rejects an empty buffer and any buffer of kMaxSearchedBuffer bytes or more.
    if (noticeBuffer.empty() || noticeBuffer.size() >= kMaxSearchedBuffer) return std::nullopt;
    const size_t a = noticeBuffer.find(openTag);
    const size_t b = noticeBuffer.find(closeTag);
    if (a == std::string_view::npos || b == std::string_view::npos) return std::nullopt;
    // Uses the first match of each tag. For example, openTag "[DATA1]" at 100 and closeTag at 300
    // gives 300 - 100 - 7 = 193 characters. A close tag found before the open tag gives a length
    // below 1 and is refused.
    const long long length = (long long)b - (long long)a - (long long)openTag.size();
    if (length < 1 || length > (long long)kMaxSignatureText) return std::nullopt;
    std::string digits;
    // Only digits are kept, so line breaks or blanks inside the number do not matter.
    for (char c : noticeBuffer.substr(a + openTag.size(), size_t(length)))
        if (c >= '0' && c <= '9') digits.push_back(c);
    try {
        BigInt c, n, e, m;
        zsread(digits, c);
        zhsread(modulusHex, n);
        zsread(kPublicExponent, e);
        zexpmod(c, e, n, m);
        const std::string h = BigIntToHex(m);
        // The hex text of the result must come to exactly kPlaintextBytes bytes. Any other length
        // means the number was not signed with this modulus.
        if (h.size() / 2 != kPlaintextBytes) return std::nullopt;
        Plaintext p{};
        // Maps '0'–'9' and upper-case 'A'–'F' to 0–15: 'A' is 65, and 65 - 55 = 10.
        auto value = [](char ch) { return ch <= '9' ? ch - '0' : ch - 55; };
        for (size_t i = 0; i < kPlaintextBytes; ++i)
            p[i] = uint8_t(value(h[2 * i]) * 16 + value(h[2 * i + 1]));
        // Bytes 58 and 59 hold the checksum of bytes 0–57, low byte first.
        const uint16_t stored = uint16_t(p[58] | p[59] << 8);
        if (NoticeChecksum(std::span<const uint8_t>(p.data(), 58)) != stored) return std::nullopt;
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

NoticeFetchResult FetchNotice(const std::string& host, uint16_t port,
                              platform::NetTimeouts timeouts)
{
    NoticeFetchResult r;
    // A host holding a path, query, user or whitespace character would change the request's
    // target, so it is refused before any connection.
    if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
        r.code = int(platform::NetStatus::LookupFailed);
        return r;
    }
    platform::HttpClient client(timeouts);
    platform::HttpResponse response;
    const auto st = client.Get(
        DataServerRequest(host, port, "GET http://" + host + "/sj.htm HTTP/1.1", kMaxNoticeBytes),
        response);
    if (st != platform::NetStatus::Ok) {
        r.code = int(st);
        return r;
    }
    // 1 marks success. Every other code is the failing NetStatus value.
    r.code = 1;
    r.buffer = response.Text();
    const size_t nul = r.buffer.find('\0');
    if (nul != std::string::npos) r.buffer.resize(nul);
    return r;
}

// Byte 0 is not read here. Bytes 10–57 give at most 48 bytes of GBK text.
NoticeBlock ReadNoticeBlock(const Plaintext& p)
{
    NoticeBlock b;
    b.kind = p[1];
    b.latest = ReadInt32LE(p, 2);
    b.forcedUpTo = ReadInt32LE(p, 6);
    b.textGbk = TextUpToNul(p.data() + 10, 48);
    return b;
}

UpgradeNoticeDecision DecideUpgradeNotice(std::string_view noticeBuffer,
                                          std::string_view modulusHex,
                                          std::optional<long long> cachedLatest,
                                          const std::string& dataHost)
{
    UpgradeNoticeDecision d;
    const auto p = OpenSignedBlock(noticeBuffer, "[DATA1]", "[EDATA1]", modulusHex);
    if (!p) return d;
    const NoticeBlock block = ReadNoticeBlock(*p);
    // A block that names this version or older, or a version at or past kVersionLimit, is ignored,
    // and nothing is cached.
    if (!(block.latest > kProgramVersion && block.latest < kVersionLimit)) return d;
    d.accepted = true;
    d.latest = block.latest;
    d.currentVersionText = std::to_string(kProgramVersion);
    d.latestText = std::to_string(block.latest);
    d.noticeTextGbk = block.textGbk;
    d.noticeText = platform::GbkToUtf8(block.textGbk);
    if (block.kind == 2 && block.forcedUpTo >= kProgramVersion) {
        d.forced = true;
        d.forcedUpTo = block.forcedUpTo;
    }
    // A forced notice is shown whatever was dismissed before.
    const long long stored = d.forced ? 0 : cachedLatest.value_or(0);
    d.writeCache = true;
    d.showDialog = stored != block.latest;
    d.upgradePage = "http://" + dataHost + "/sjxz.htm";
    return d;
}

std::string CacheFileBytes(const UpgradeNoticeDecision& d)
{
    // Three CRLF lines: the latest version, the forced limit or 0, and the raw GBK notice text.
    // ReadCachedLatest reads only the first.
    return d.latestText + "\r\n" + std::to_string(d.forced ? d.forcedUpTo : 0) + "\r\n" +
           d.noticeTextGbk + "\r\n";
}

std::optional<long long> ReadCachedLatest(const std::filesystem::path& cacheFile)
{
    const auto lines = platform::ReadLines(cacheFile, true);
    if (!lines || lines->empty()) return std::nullopt;
    return platform::TextToInt((*lines)[0]);
}

AfterNoticeDialog AfterUpgradeDialog(bool forced, int choice)
{
    if (forced) return AfterNoticeDialog::CloseWindow;
    // Choice 0 deletes the cache, so the next DecideUpgradeNotice finds no cached version and
    // shows the notice again.
    return choice == 0 ? AfterNoticeDialog::DeleteCache : AfterNoticeDialog::KeepCache;
}

std::optional<ServerFields> ReadServerBlocks(std::string_view noticeBuffer,
                                             std::string_view modulusHex)
{
    const auto p2 = OpenSignedBlock(noticeBuffer, "[DATA2]", "[EDATA2]", modulusHex);
    if (!p2) return std::nullopt;
    const auto p3 = OpenSignedBlock(noticeBuffer, "[DATA3]", "[EDATA3]", modulusHex);
    // Both blocks must begin with 0xFF.
    if (!p3 || (*p2)[0] != 0xFF || (*p3)[0] != 0xFF) return std::nullopt;
    std::array<uint8_t, 114> fields{};
    // Bytes 1–57 of each block join into 114 bytes: host at 0–29, request line at 30–99, tag at
    // 100–109. Bytes 110–113 are not read.
    std::copy(p2->begin() + 1, p2->begin() + 58, fields.begin());
    std::copy(p3->begin() + 1, p3->begin() + 58, fields.begin() + 57);
    ServerFields f;
    f.host = platform::GbkToUtf8(TextUpToNul(fields.data(), 30));
    f.requestLine = platform::GbkToUtf8(TextUpToNul(fields.data() + 30, 70));
    f.dataTag = platform::GbkToUtf8(TextUpToNul(fields.data() + 100, 10));
    return f;
}

ServerBlockDecision DecideServerBlock(std::string_view noticeBuffer, std::string_view modulusHex,
                                      const std::string& dataHost, const std::string& requestLine,
                                      const std::string& dataTag, bool autoUpdate,
                                      bool refreshEnabled)
{
    ServerBlockDecision d;
    const auto f = ReadServerBlocks(noticeBuffer, modulusHex);
    if (!f) return d;
    d.accepted = true;
    // The tag is compared in the form it is stored in (9 bytes): a 10-byte tag would
    // otherwise count as changed on every run and start a download each time.
    d.newDataTag = platform::CutUtf8AsGbk(f->dataTag, 9);
    d.changed = f->host != dataHost || f->requestLine != requestLine || d.newDataTag != dataTag;
    if (!d.changed) return d;
    d.saveSettings = true;
    // Settings are saved whenever anything changed, but a download starts only when both switches
    // allow it.
    d.startDownload = autoUpdate && refreshEnabled;
    return d;
}

} // namespace netservice
