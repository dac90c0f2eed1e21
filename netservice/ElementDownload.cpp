/*
 * Fetches the element list from the data server, checks it, restores its scrambled element lines
 * and takes it into use. FetchElementList makes two GETs with one client: /kjz.aspx, whose reply
 * must be 200 and hold "|", and then the list, which CheckElementList cuts at the start marker,
 * splits into 7-line records and unscrambles. ApplyElementList then checks and trial-loads every
 * record, merges in stored targets the list lacks under the element file's lock, loads the
 * selected record and rewrites the file. The result codes from both end up in DownloadOutcomeText,
 * which turns them into the status line.
 */
#include "netservice/ElementDownload.h"

#include "netservice/ElementSets.h"

#include "orbit/Tle.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace netservice {

namespace {

// "中国空间站" in GBK, as the list reply carries it.
constexpr std::string_view kListStartGbk = "\xD6\xD0\xB9\xFA\xBF\xD5\xBC\xE4\xD5\xBE";

// Drops the NUL and everything after it, so the "|" search and the list checks never see bytes
// past it.
std::string CutAtNul(std::string text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

} // namespace

// Undoes ScrambleElementLine. Only lines over 60 characters are swapped, because position 60 is
// the highest in the table. No position appears in two pairs, so swapping in reverse order gives
// the same result as forward order. Each lower-case letter c then becomes 154 - c, and the blank
// letter becomes a space: 'e' (101) gives '5' (53), and 'l' (108) gives '.' (46).
std::string UnscrambleElementLine(std::string_view line)
{
    std::string out(line);
    if (out.size() > 60)
        for (size_t i = kSwapTable.size(); i-- > 0;)
            std::swap(out[size_t(kSwapTable[i].first)], out[size_t(kSwapTable[i].second)]);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(kSubstitutionConstant - c);
        else if (c == kBlankLetter)
            c = ' ';
    }
    return out;
}

// Refuses any character the scrambled form uses for itself, because unscrambling could not tell it
// from a substituted one. A space becomes the blank letter, and characters 33..57 ('!' to '9')
// become 'z'..'a'. Everything else stays as it is, then the same swaps are applied.
std::optional<std::string> ScrambleElementLine(std::string_view line)
{
    std::string out(line);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (c >= 'a' && c <= 'z') || c == kBlankLetter) return std::nullopt;
        if (c == ' ')
            c = kBlankLetter;
        else if (kSubstitutionConstant - c >= 'a' && kSubstitutionConstant - c <= 'z')
            c = char(kSubstitutionConstant - c);
    }
    if (out.size() > 60)
        for (const auto& [a, b] : kSwapTable) std::swap(out[size_t(a)], out[size_t(b)]);
    return out;
}

std::string DefaultRequestLine(const std::string& host)
{
    return "GET http://" + host + "/kjz.txt HTTP/1.1";
}

ElementListResult CheckElementList(std::string_view replyText)
{
    ElementListResult r;
    const size_t start = replyText.find(kListStartGbk);
    if (start == std::string_view::npos) {
        r.code = download::kNoListStart;
        return r;
    }
    std::vector<std::string> lines = platform::SplitLines(replyText.substr(start));
    if (lines.size() < kRecordLines) {
        r.code = download::kTooFewLines;
        return r;
    }
    if (lines.size() % kRecordLines != 0) {
        r.code = download::kNotWholeRecords;
        return r;
    }
    for (size_t k = 0; k < lines.size() / kRecordLines; ++k) {
        std::string& first = lines[k * kRecordLines + 3];
        if (first.size() != kElementLineLength) {
            r.code = download::kBadFirstElementLine;
            return r;
        }
        first = UnscrambleElementLine(first);
        std::string& second = lines[k * kRecordLines + 4];
        if (second.size() != kElementLineLength) {
            r.code = download::kBadSecondElementLine;
            return r;
        }
        second = UnscrambleElementLine(second);
    }
    for (auto& line : lines) line = platform::GbkToUtf8(line);
    r.code = download::kOk;
    r.lines = std::move(lines);
    return r;
}

platform::HttpRequest DataServerRequest(const std::string& host, uint16_t port,
                                       const std::string& requestLine, size_t maxBytes)
{
    // The request line is "GET <absolute target> HTTP/1.1"; the target is sent as written.
    std::string target = requestLine;
    if (target.rfind("GET ", 0) == 0) target.erase(0, 4);
    const size_t version = target.rfind(" HTTP/");
    if (version != std::string::npos) target.resize(version);
    platform::HttpRequest request;
    std::string path = "/";
    if (const size_t scheme = target.find("://"); scheme != std::string::npos) {
        const size_t slash = target.find('/', scheme + 3);
        if (slash != std::string::npos) path = target.substr(slash);
    }
    request.url = "http://" + host + ":" + std::to_string(port) + path;
    request.requestTarget = target;
    request.headers = {"Host:" + host};
    request.maxBytes = maxBytes;
    return request;
}

// A network failure returns its NetStatus value as the code, so that value is what
// DownloadOutcomeText sorts into its ranges. The list is asked for only after the first reply is
// 200 and holds "|", and an empty requestLine falls back to the built-in kjz.txt line.
ElementListResult FetchElementList(const std::string& host, uint16_t port,
                                   const std::string& requestLine, platform::NetTimeouts timeouts)
{
    using platform::NetStatus;
    ElementListResult failed;
    // A name the URL cannot carry is a name that cannot be looked up.
    if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
        failed.code = download::kLookupFailed;
        return failed;
    }
    platform::HttpClient client(timeouts);
    platform::HttpResponse first;
    NetStatus st = client.Get(
        DataServerRequest(host, port, "GET http://" + host + "/kjz.aspx HTTP/1.1", kMaxReplyBytes),
        first);
    if (st != NetStatus::Ok) {
        failed.code = int(st);
        return failed;
    }
    if (first.statusCode != 200) {
        failed.code = download::kServerStatus;
        return failed;
    }
    if (CutAtNul(first.Text()).find('|') == std::string::npos) {
        failed.code = download::kNoReplyMark;
        return failed;
    }
    // Same client: the list goes over the same connection, or a new one when the server
    // closed the first.
    platform::HttpResponse list;
    st = client.Get(DataServerRequest(host, port,
                                      requestLine.empty() ? DefaultRequestLine(host) : requestLine,
                                      kMaxReplyBytes),
                    list);
    if (st != NetStatus::Ok) {
        failed.code = int(st);
        return failed;
    }
    if (list.statusCode != 200) {
        failed.code = download::kServerStatus;
        return failed;
    }
    return CheckElementList(CutAtNul(list.Text()));
}

// A negative index becomes 0, and so does one past the end: selectedIndex 5 with 3 records loads
// record 0. The checks, with tryRecord only when it is set, run over the received list alone,
// before the lock is taken.
ApplyOutcome ApplyElementList(const std::vector<std::string>& list, int selectedIndex,
                              const LoadTargetFn& loadTarget,
                              const std::filesystem::path& elementFile,
                              const LoadTargetFn& tryRecord, const orbit::DateTime& nowUtc)
{
    ApplyOutcome out;
    const int records = int(list.size() / kRecordLines);
    int index = selectedIndex < 0 ? 0 : selectedIndex;
    if (index >= records) index = 0;
    out.index = index;
    // Every record must load (all its lines, the propagator built) before anything changes:
    // a record that cannot would otherwise be saved and stop every later start.
    for (int k = 0; k < records; ++k) {
        const size_t base = size_t(k) * kRecordLines;
        std::string fault = ElementSetFault(list[base + 3], list[base + 4], nowUtc);
        if (fault.empty() && tryRecord && tryRecord(list, k) != 1)
            fault = "这一条无法载入(星等、大小或轨道根数有误)";
        if (!fault.empty()) {
            out.result = download::kLoadFailed;
            out.problem = "第" + std::to_string(k + 1) + "条(" + list[base] + "):" + fault;
            return out;
        }
    }
    // An empty list, or no loader, fails after the checks without touching the file.
    if (records == 0 || !loadTarget) {
        out.result = download::kLoadFailed;
        return out;
    }
    // Read kjz.dat again under its lock: targets the list lacks keep their stored records,
    // and a stored set newer than the list's (an import meanwhile) stays.
    const platform::FileLock lock(elementFile);
    std::vector<std::string> merged = list;
    // The merge happens only when the stored file was read and the lock is held; otherwise the
    // list is used on its own. A stored target with catalogue number 0 is matched by name, any
    // other by number.
    if (const auto stored = platform::ReadLines(elementFile, true); stored && lock.Held()) {
        const std::vector<TargetUpdate> received = TargetsOf(list, nowUtc);
        for (const TargetUpdate& s : TargetsOf(*stored, nowUtc)) {
            const size_t from = size_t(s.record) * kRecordLines;
            const auto same =
                std::find_if(received.begin(), received.end(), [&s](const TargetUpdate& r) {
                    return s.catnr != 0 ? r.catnr == s.catnr : r.name == s.name;
                });
            if (same == received.end()) {
                merged.insert(merged.end(), stored->begin() + std::ptrdiff_t(from),
                              stored->begin() + std::ptrdiff_t(from + kRecordLines));
                out.kept.push_back(s.name);
            } else if (s.oldEpochUtc && same->oldEpochUtc && *same->oldEpochUtc < *s.oldEpochUtc) {
                const size_t to = size_t(same->record) * kRecordLines;
                for (size_t line : {size_t(3), size_t(4), size_t(5)})
                    merged[to + line] = (*stored)[from + line];
            }
        }
    }
    // The load happens even without the lock, so the new list can be in use while saved stays
    // false.
    if (loadTarget(merged, index) != 1) {
        out.result = download::kLoadFailed;
        return out;
    }
    // Names come from the merged list, so kept stored targets appear in the chooser too; a
    // trailing partial record is skipped.
    for (size_t k = 0; (k + 1) * kRecordLines <= merged.size(); ++k)
        out.names.push_back(merged[k * kRecordLines]);
    out.saved = lock.Held() && platform::WriteLinesAtomic(elementFile, merged, true);
    out.list = std::move(merged);
    out.result = download::kOk;
    return out;
}

StatusText DownloadBusyText()
{
    return {"正在联网获取轨道参数", kColourBlack};
}

// Ranges: 1 is success, -10 and below is a server fault shown with its number, and -9..-2 is no
// network. For no network, with elementDate 100 and today 102 the difference 2 gives the black
// hint; today 103 gives the red warning. Any other code (-1, 0) falls through to the last message.
StatusText DownloadOutcomeText(int result, int elementDate, int today, bool saveFailed)
{
    if (result == download::kOk) {
        if (saveFailed)
            return {"获得轨道参数成功,重新计算,但保存轨道参数文件kjz.dat失败", kColourRed};
        return {"获得轨道参数成功,重新计算", kColourGreen};
    }
    if (result <= -10)
        return {"联网获取信息失败,请联系客服,错误编号:" + std::to_string(result), kColourRed};
    if (result >= -9 && result <= -2) {
        if (today - elementDate < 3) return {"网络不通,可以联网后点手动刷新", kColourBlack};
        return {"网络不通,离上次轨道参数更新已经较久,建议联网后点手动刷新获得最新轨道参数",
                kColourRed};
    }
    return {"解析获得的信息识别,请联系客服,错误编号:" + std::to_string(result), kColourRed};
}

} // namespace netservice
