#include "server/Publish.h"

#include "netservice/BigInt.h"
#include "netservice/ElementDownload.h"
#include "netservice/ElementSets.h"
#include "orbit/Tle.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

#include "platform/Text.h"
#include <algorithm>
#include <cstring>

namespace server {

namespace {

using netservice::Plaintext;

std::vector<uint8_t> DecodeBase64(std::string_view text)
{
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        else
            throw PublishError("the key file holds a character that is not base64");
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

// A minimal DER reader: just what an RSA private key needs.
struct Der {
    const std::vector<uint8_t>* data;
    size_t pos = 0;
    size_t end = 0;

    // Reads the header of the next element; returns its tag and sets [start, stop) of its content.
    uint8_t Next(size_t& start, size_t& stop)
    {
        const auto& bytes = *data;
        if (pos + 2 > end) throw PublishError("the key is not a valid DER structure");
        const uint8_t tag = bytes[pos++];
        size_t len = bytes[pos++];
        if (len & 0x80) {
            const size_t n = len & 0x7F;
            if (n == 0 || n > 4 || pos + n > end)
                throw PublishError("the key is not a valid DER structure");
            len = 0;
            for (size_t i = 0; i < n; ++i) len = (len << 8) | bytes[pos++];
        }
        if (len > end - pos) throw PublishError("the key is not a valid DER structure");
        start = pos;
        stop = pos + len;
        pos = stop;
        return tag;
    }
    Der Enter(uint8_t wanted)
    {
        size_t start, stop;
        if (Next(start, stop) != wanted) throw PublishError("the key is not an RSA private key");
        return Der{data, start, stop};
    }
    std::string IntegerHex()
    {
        size_t start, stop;
        if (Next(start, stop) != 0x02) throw PublishError("the key is not an RSA private key");
        std::string hex;
        for (size_t i = start; i < stop; ++i) {
            hex.push_back("0123456789ABCDEF"[(*data)[i] >> 4]);
            hex.push_back("0123456789ABCDEF"[(*data)[i] & 15]);
        }
        const size_t first = hex.find_first_not_of('0');
        return first == std::string::npos ? "0" : hex.substr(first);
    }
};

RsaKey ReadRsaPrivateKeyDer(const std::vector<uint8_t>& der, bool pkcs8)
{
    Der top{&der, 0, der.size()};
    Der seq = top.Enter(0x30);
    if (pkcs8) {
        seq.IntegerHex(); // version
        Der algorithm = seq.Enter(0x30);
        size_t start, stop;
        if (algorithm.Next(start, stop) != 0x06)
            throw PublishError("the key is not an RSA private key");
        static const uint8_t kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7,
                                                 0x0D, 0x01, 0x01, 0x01};
        if (stop - start != sizeof kRsaEncryption ||
            std::memcmp(&der[start], kRsaEncryption, sizeof kRsaEncryption))
            throw PublishError("the key is not an RSA key");
        Der inner = seq.Enter(0x04);
        seq = inner.Enter(0x30);
    }
    RsaKey key;
    seq.IntegerHex(); // version
    key.modulusHex = seq.IntegerHex();
    const std::string e = seq.IntegerHex();
    key.privateExponentHex = seq.IntegerHex();
    if (e != "10001") throw PublishError("the key's public exponent must be 65537");
    if (key.modulusHex.size() != 128)
        throw PublishError("the key must be a 512-bit RSA key (openssl genrsa 512)");
    return key;
}

std::string FieldBytes(std::string_view utf8, size_t size, const char* what)
{
    const auto gbk = platform::Utf8ToGbk(utf8);
    if (!gbk) throw PublishError(std::string(what) + " cannot be written in GBK");
    if (gbk->size() > size)
        throw PublishError(std::string(what) + " is longer than " + std::to_string(size) +
                           " bytes");
    if (gbk->find('\0') != std::string::npos)
        throw PublishError(std::string(what) + " holds a NUL byte");
    return *gbk;
}

} // namespace

RsaKey ReadRsaPrivateKey(std::string_view pemText)
{
    if (pemText.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos ||
        pemText.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos)
        throw PublishError(
            "the key is encrypted; write it unencrypted (openssl genrsa 512 > key.pem)");
    struct Kind {
        std::string_view begin, end;
        bool pkcs8;
    };
    static const Kind kinds[] = {
        {"-----BEGIN RSA PRIVATE KEY-----", "-----END RSA PRIVATE KEY-----", false},
        {"-----BEGIN PRIVATE KEY-----", "-----END PRIVATE KEY-----", true},
    };
    for (const auto& k : kinds) {
        const size_t b = pemText.find(k.begin);
        if (b == std::string_view::npos) continue;
        const size_t e = pemText.find(k.end, b);
        if (e == std::string_view::npos)
            throw PublishError("the key file's PEM block has no end line");
        const size_t body = b + k.begin.size();
        RsaKey key = ReadRsaPrivateKeyDer(DecodeBase64(pemText.substr(body, e - body)), k.pkcs8);
        // The key must sign what the program verifies.
        Plaintext probe = MakeNoticePlaintext(1, 20990101, 0, "probe");
        const std::string digits = SignPlaintext(probe, key);
        const std::string block = SignedBlockText(1, digits);
        const auto opened =
            netservice::OpenSignedBlock(block, "[DATA1]", "[EDATA1]", key.modulusHex);
        if (!opened || *opened != probe)
            throw PublishError("the key does not verify its own signature");
        return key;
    }
    throw PublishError(
        "no RSA private key found (expected a PEM block as written by openssl genrsa 512)");
}

void SealPlaintext(Plaintext& p)
{
    const uint16_t sum = netservice::NoticeChecksum(std::span<const uint8_t>(p.data(), 58));
    p[58] = uint8_t(sum & 0xFF);
    p[59] = uint8_t(sum >> 8);
}

Plaintext MakeNoticePlaintext(int kind, int32_t latest, int32_t forcedUpTo,
                              std::string_view noticeTextUtf8)
{
    const std::string text = FieldBytes(noticeTextUtf8, 48, "the notice text");
    Plaintext p{};
    // Any byte with a non-zero high half keeps the hexadecimal form at 120 digits.
    p[0] = 0xA5;
    p[1] = uint8_t(kind);
    for (int i = 0; i < 4; ++i) {
        p[2 + size_t(i)] = uint8_t(uint32_t(latest) >> (8 * i));
        p[6 + size_t(i)] = uint8_t(uint32_t(forcedUpTo) >> (8 * i));
    }
    std::memcpy(p.data() + 10, text.data(), text.size());
    SealPlaintext(p);
    return p;
}

std::pair<Plaintext, Plaintext>
MakeServerPlaintexts(std::string_view host, std::string_view requestLine, std::string_view dataTag)
{
    std::array<uint8_t, 114> fields{};
    const std::string h = FieldBytes(host, 30, "the host name");
    const std::string r = FieldBytes(requestLine, 70, "the request line");
    const std::string t = FieldBytes(dataTag, 10, "the data tag");
    std::memcpy(fields.data(), h.data(), h.size());
    std::memcpy(fields.data() + 30, r.data(), r.size());
    std::memcpy(fields.data() + 100, t.data(), t.size());
    Plaintext p2{}, p3{};
    p2[0] = p3[0] = 0xFF;
    std::copy(fields.begin(), fields.begin() + 57, p2.begin() + 1);
    std::copy(fields.begin() + 57, fields.end(), p3.begin() + 1);
    SealPlaintext(p2);
    SealPlaintext(p3);
    return {p2, p3};
}

std::string SignPlaintext(const Plaintext& p, const RsaKey& key)
{
    std::string hex;
    for (uint8_t b : p) {
        hex.push_back("0123456789ABCDEF"[b >> 4]);
        hex.push_back("0123456789ABCDEF"[b & 15]);
    }
    netservice::BigInt m, d, n, s;
    netservice::zhsread(hex, m);
    netservice::zhsread(key.privateExponentHex, d);
    netservice::zhsread(key.modulusHex, n);
    netservice::zexpmod(m, d, n, s);
    return netservice::BigIntToDecimal(s);
}

std::string SignedBlockText(int number, std::string_view digits)
{
    const std::string k = std::to_string(number);
    std::string out = "[DATA" + k + "]\r\n";
    for (size_t i = 0; i < digits.size(); i += 64)
        out += std::string(digits.substr(i, 64)) + "\r\n";
    out += "[EDATA" + k + "]";
    return out;
}

std::vector<std::string> ElementFileFromTle(std::string_view tleText, const std::string& namesOption)
{
    const netservice::ElementText parsed = netservice::ParseElementText(tleText);
    if (!parsed.error.empty()) throw PublishError("element sets: " + parsed.error);
    std::vector<std::string> lines;
    std::string rest = namesOption;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        const size_t eq = item.find('=');
        const auto catnr = platform::TextToInt(item.substr(0, eq));
        if (eq == std::string::npos || !catnr || *catnr < 1 || *catnr > 99999)
            throw PublishError("--names: \"" + item + "\" is not CATNR=NAME[:MAG:SIZE]");
        std::string name = item.substr(eq + 1);
        // Standard magnitude at 300 km and size in metres; the two stations' are built in.
        std::string magnitude = *catnr == 25544 ? "-3.9" : "-2.0";
        std::string size = *catnr == 25544 ? "109" : "50";
        if (const size_t colon = name.find(':'); colon != std::string::npos) {
            const std::string extra = name.substr(colon + 1);
            name.resize(colon);
            const size_t second = extra.find(':');
            magnitude = extra.substr(0, second);
            size = second == std::string::npos ? std::string() : extra.substr(second + 1);
            if (!platform::TextToFloat(magnitude) || !platform::TextToInt(size))
                throw PublishError("--names: \"" + item + "\" needs a magnitude and a size in metres");
        }
        if (name.empty()) throw PublishError("--names: \"" + item + "\" has no name");
        const netservice::ElementSet* best = nullptr;
        std::optional<orbit::DateTime> bestEpoch;
        for (const auto& set : parsed.sets) {
            // A set dated far ahead would be refused by every client, and the whole list with it.
            if (set.catnr != unsigned(*catnr) ||
                !netservice::ElementSetFault(set.line1, set.line2, netservice::UtcNow()).empty())
                continue;
            const orbit::DateTime epoch = orbit::Tle("", set.line1, set.line2).Epoch();
            if (!bestEpoch || *bestEpoch < epoch) {
                best = &set;
                bestEpoch = epoch;
            }
        }
        if (!best)
            throw PublishError("no usable element set of " + std::to_string(*catnr) + " (" +
                               name + ")");
        for (const std::string& l : {name, magnitude, size, best->line1, best->line2,
                                     std::string("CelesTrak"), std::string()})
            lines.push_back(l);
    }
    if (lines.empty()) throw PublishError("--names lists no target");
    return lines;
}

std::string BuildElementListFile(const std::vector<std::string>& lines)
{
    using netservice::kRecordLines;
    const size_t records = lines.size() / kRecordLines;
    if (records == 0) throw PublishError("the element file holds no complete record of 7 lines");
    if (lines[0] != "中国空间站")
        throw PublishError(
            "the first record must be \"中国空间站\": the program finds the list by that name");
    std::string out;
    for (size_t i = 0; i < records * kRecordLines; ++i) {
        std::string line = lines[i];
        const size_t within = i % kRecordLines;
        if (within == 3 || within == 4) {
            if (line.size() != netservice::kElementLineLength)
                throw PublishError("record " + std::to_string(i / kRecordLines + 1) +
                                   ": element line " + std::to_string(within - 2) +
                                   " is not 69 characters long");
            const auto scrambled = netservice::ScrambleElementLine(line);
            if (!scrambled)
                throw PublishError("record " + std::to_string(i / kRecordLines + 1) +
                                   ": an element line holds a lower-case letter, the letter O or a "
                                   "non-ASCII character");
            line = *scrambled;
        }
        if (line.find_first_of("\r\n") != std::string::npos)
            throw PublishError("a line holds a line break");
        const auto gbk = platform::Utf8ToGbk(line);
        if (!gbk) throw PublishError("line " + std::to_string(i + 1) + " cannot be written in GBK");
        out += *gbk + "\r\n";
    }
    return out;
}

std::string BuildNoticePage(const NoticeSettings& n, const RsaKey& key)
{
    const auto [p2, p3] = MakeServerPlaintexts(n.host, n.requestLine, n.dataTag);
    const std::string b1 = SignedBlockText(
        1, SignPlaintext(MakeNoticePlaintext(n.kind, n.latest, n.forcedUpTo, n.text), key));
    const std::string b2 = SignedBlockText(2, SignPlaintext(p2, key));
    const std::string b3 = SignedBlockText(3, SignPlaintext(p3, key));
    return "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>眺穹 "
           "升级通知</title></head>\r\n"
           "<body><pre>\r\n" +
           b1 + "\r\n" + b2 + "\r\n" + b3 + "\r\n</pre></body></html>\r\n";
}

std::string BuildFirstReply()
{
    return "OK|" + std::to_string(netservice::kProgramVersion) + "\r\n";
}

std::string BuildUpgradePage(const std::string& webAddress, int32_t latest,
                             const std::string& noticeText)
{
    const std::string web = platform::HtmlEscape(webAddress);
    std::string page = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">\n"
                       "<title>眺穹 升级下载</title>\n"
                       "<style>body{font-family:sans-serif;max-width:46em;margin:2em "
                       "auto;line-height:1.6}</style>\n"
                       "</head><body>\n<h1>眺穹之空间站追踪 升级下载</h1>\n";
    page += "<p>最新版本号：" + std::to_string(latest) + "</p>\n";
    if (!noticeText.empty()) page += "<p>升级内容：" + platform::HtmlEscape(noticeText) + "</p>\n";
    page += "<p>请从 <a href=\"" + web + "\">" + web +
            "</a> 下载最新版本的安装包。安装时可直接覆盖旧版本所在的文件夹；"
            "观测位置、设置（set.dat）和已保存的观测点（gcwz 文件夹）会被保留。</p>\n"
            "<p>如果启动时提示“版本太老必须升级否则软件无法使用”，说明当前版本已停止服务，"
            "升级后即可继续使用。</p>\n"
            "<p><a href=\"qvt/gl.htm\">使用说明</a></p>\n</body></html>\n";
    return page;
}

PublishedFiles BuildPublishedFiles(const std::vector<std::string>& elementFileLines,
                                   const NoticeSettings& notice, const RsaKey& key,
                                   const std::string& webAddress)
{
    PublishedFiles files;
    files["kjz.aspx"] = BuildFirstReply();
    files["kjz.txt"] = BuildElementListFile(elementFileLines);
    files["sj.htm"] = BuildNoticePage(notice, key);
    files["sjxz.htm"] = BuildUpgradePage(webAddress, notice.latest, notice.text);
    files["qvt/gl.htm"] = BuildGuidePage(webAddress);
    return files;
}

bool WritePublishedFiles(const std::filesystem::path& folder, const PublishedFiles& files,
                         std::string& failedPath)
{
    for (const auto& [relative, content] : files) {
        const auto path = folder / relative;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!platform::WriteFileAtomic(path, content)) {
            failedPath = path.string();
            return false;
        }
    }
    return true;
}

} // namespace server
