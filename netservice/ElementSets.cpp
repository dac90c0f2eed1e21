/*
 * Reads, checks and updates two-line element sets for the targets of the kjz.dat list.
 * ParseElementText turns text into name and line pairs, and ElementSetFault checks a pair: ASCII,
 * 69 columns, checksums, epoch form, a trial propagation and an epoch not too far ahead. TargetsOf
 * makes one TargetUpdate per 7-line record. FetchPublicElements (one request per catalogue number,
 * limited by a courtesy file of request times) or ImportElements fill in each result through
 * JudgeReply and JudgeCandidate. SaveUpdatedElements then writes the Updated ones into the file
 * under its lock, and UpdateStatusText and UpdateExitCode sum up the outcome.
 */
#include "netservice/ElementSets.h"

#include "buildconfig.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

namespace netservice {

namespace {

// Strips blanks, tabs and CRs from the end; TrimBoth strips only blanks and tabs from the front.
std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimBoth(std::string_view s)
{
    s = TrimRight(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

bool IsElementLine(std::string_view line, char number)
{
    return line.size() >= 2 && line[0] == number && line[1] == ' ';
}

// The catalogue number of columns 3 to 7, 0 when they do not read as one.
unsigned CatalogueNumber(std::string_view line)
{
    if (line.size() < 7) return 0;
    unsigned n = 0;
    bool digits = false;
    for (char c : TrimBoth(line.substr(2, 5))) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + unsigned(c - '0');
        digits = true;
    }
    return digits ? n : 0;
}

// Element lines are printable ASCII: any other byte would be spliced into the GBK kjz.dat
// and change the line's length there.
bool IsPrintableAscii(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// lineNumber is the line in the text, used only in the message. The checks run in order (ASCII,
// length, checksum), and column 69 (index 68) must be a digit equal to the checksum of the first
// 68.
std::string LineFault(std::string_view line, int lineNumber)
{
    const std::string where = "第" + std::to_string(lineNumber) + "行";
    if (!IsPrintableAscii(line)) return where + "含有不是ASCII的字符";
    if (line.size() != orbit::Tle::kLineLength)
        return where + "长度为" + std::to_string(line.size()) + "个字符，应为69";
    if (line[68] < '0' || line[68] > '9' || ElementChecksum(line) != line[68] - '0')
        return where + "校验和错误";
    return {};
}

// The Tle is built only from lines that pass every check; otherwise the result is nullopt.
std::optional<orbit::DateTime> EpochOf(const std::string& line1, const std::string& line2)
{
    if (!ElementSetFault(line1, line2).empty()) return std::nullopt;
    return orbit::Tle("", line1, line2).Epoch();
}

// Only the text is lower-cased, so every caller passes the word in lower case. An empty word
// matches at once.
bool ContainsNoCase(std::string_view text, std::string_view word)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && lower(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// The courtesy file: one line per catalogue number, "CATNR,yyyy-mm-dd hh:mm:ss" (UTC) of the
// last request sent to the public source.
std::map<unsigned, orbit::DateTime> ReadRequestTimes(const std::filesystem::path& file)
{
    std::map<unsigned, orbit::DateTime> times;
    const auto text = platform::ReadFileBytes(file);
    if (!text) return times;
    for (const auto& line : platform::SplitLines(*text)) {
        unsigned catnr = 0;
        int y, mo, d, h, mi, s;
        if (std::sscanf(line.c_str(), "%u,%d-%d-%d %d:%d:%d", &catnr, &y, &mo, &d, &h, &mi, &s) ==
                7 &&
            orbit::DateTime::IsValid(y, mo, d, h, mi, s, 0))
            times[catnr] = orbit::DateTime(y, mo, d, h, mi, s);
    }
    return times;
}

// Writes one CRLF line per number in ascending order, in the EpochText form that ReadRequestTimes
// parses back.
void WriteRequestTimes(const std::filesystem::path& file,
                       const std::map<unsigned, orbit::DateTime>& times)
{
    std::string text;
    for (const auto& [catnr, t] : times) text += std::to_string(catnr) + "," + EpochText(t) + "\r\n";
    platform::WriteFileAtomic(file, text);
}

// Replaces lines 4 and 5 of record `record` in the file's bytes, keeping every line end.
std::optional<std::string> SpliceElementLines(const std::string& bytes, int record,
                                              const std::string& line1, const std::string& line2)
{
    // Start offsets of lines: a line ends at CR LF, LF or a lone CR, as the reader splits.
    std::vector<size_t> starts{0}, ends;
    // Each break records where the line ended and where the next starts; CR LF is skipped as one
    // break. A file ending in a line break therefore gets a final empty line.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            ends.push_back(i);
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            starts.push_back(i + 1);
        }
    }
    ends.push_back(bytes.size());
    const size_t first = size_t(record) * 7 + 3;
    if (first + 1 >= ends.size()) return std::nullopt;
    // Only the two line bodies are replaced; the bytes between them and every other byte are
    // copied as they were.
    std::string out = bytes.substr(0, starts[first]) + line1;
    out += bytes.substr(ends[first], starts[first + 1] - ends[first]) + line2;
    out += bytes.substr(ends[first + 1]);
    return out;
}

} // namespace

std::string DefaultElementUrl()
{
    return TQ_ELEMENT_URL;
}

// Each digit adds its value, each '-' adds 1 and every other character adds 0, over at most 68
// columns, taken modulo 10: "1 -3" gives 1 + 1 + 3 = 5.
int ElementChecksum(std::string_view line)
{
    int sum = 0;
    for (size_t i = 0; i < std::min<size_t>(line.size(), 68); ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') sum += c - '0';
        if (c == '-') sum += 1;
    }
    return sum % 10;
}

// Blank lines are left out but still counted, so error messages give the line number in the file.
// A lone CR, a lone LF and CR LF each end one line. Empty text gives no sets and no error.
ElementText ParseElementText(std::string_view text)
{
    ElementText out;
    // Split keeping line numbers; a UTF-8 byte-order mark is no part of the first name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::pair<int, std::string_view>> lines;
    int number = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        const std::string_view line = TrimRight(text.substr(at, end - at));
        if (!TrimBoth(line).empty()) lines.emplace_back(number, line);
        if (end == text.size()) break;
        at = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    // Any failure clears the sets found so far, so the result is either every set or only an
    // error.
    auto fail = [&](int line, const std::string& what) {
        out.sets.clear();
        out.error = "第" + std::to_string(line) + "行" + what;
        return out;
    };
    for (size_t i = 0; i < lines.size();) {
        ElementSet set;
        if (!IsElementLine(lines[i].second, '1')) {
            if (IsElementLine(lines[i].second, '2')) return fail(lines[i].first, "前缺少轨道根数第一行");
            set.name = std::string(TrimBoth(lines[i].second));
            ++i;
        }
        // This is the line number just after the previous kept line, which is reported when the
        // text ends right after a name.
        const int after = i > 0 ? lines[i - 1].first + 1 : 1;
        if (i >= lines.size() || !IsElementLine(lines[i].second, '1'))
            return fail(i < lines.size() ? lines[i].first : after, "应为轨道根数第一行");
        if (i + 1 >= lines.size() || !IsElementLine(lines[i + 1].second, '2'))
            return fail(i + 1 < lines.size() ? lines[i + 1].first : lines[i].first + 1,
                        "应为轨道根数第二行");
        for (size_t k = i; k < i + 2; ++k) {
            const std::string fault = LineFault(lines[k].second, lines[k].first);
            if (!fault.empty()) {
                out.sets.clear();
                out.error = fault;
                return out;
            }
        }
        set.line1 = std::string(lines[i].second);
        set.line2 = std::string(lines[i + 1].second);
        set.catnr = CatalogueNumber(set.line1);
        set.lineNumber = lines[i].first;
        out.sets.push_back(std::move(set));
        i += 2;
    }
    return out;
}

// The checks run from cheapest to costliest. The epoch check covers columns 19-32, which must read
// as five digits, a point and eight digits, so stoi only ever sees digits. Finally the pair is
// built into an SGP4 propagator and run at 0 minutes, and any exception thrown becomes the
// message.
std::string ElementSetFault(const std::string& line1, const std::string& line2)
{
    if (!IsPrintableAscii(line1) || !IsPrintableAscii(line2))
        return "轨道根数行含有不是ASCII的字符";
    if (line1.size() != orbit::Tle::kLineLength || line2.size() != orbit::Tle::kLineLength)
        return "轨道根数行长度不是69个字符";
    if (ElementChecksum(line1) != line1[68] - '0' || ElementChecksum(line2) != line2[68] - '0')
        return "轨道根数校验和错误";
    // Epoch: two-digit year and a day of the year from 1 to 366 with its fraction, digits only.
    const std::string epoch = line1.substr(18, 14);
    for (size_t i = 0; i < epoch.size(); ++i)
        if (i == 5 ? epoch[i] != '.' : (epoch[i] < '0' || epoch[i] > '9'))
            return "历元格式错误";
    const int day = std::stoi(epoch.substr(2, 3));
    if (day < 1 || day > 366) return "历元的日序超出范围";
    try {
        orbit::Tle tle("", line1, line2);
        orbit::SGP4 propagator(tle);
        propagator.FindPosition(0.0);
    } catch (const std::exception& e) {
        return std::string("轨道根数无法使用:") + e.what();
    }
    return {};
}

// The difference is fractional, and only an epoch strictly more than kMaxDaysAhead days ahead
// fails. The message floors the days, so 10.7 days ahead reads as 10.
std::string FutureEpochFault(const orbit::DateTime& epoch, const orbit::DateTime& nowUtc)
{
    const double days = (epoch - nowUtc).TotalDays();
    if (days <= kMaxDaysAhead) return {};
    return "历元" + EpochText(epoch) + "比本机时钟晚" + std::to_string(long(std::floor(days))) +
           "天(超过" + std::to_string(kMaxDaysAhead) + "天)，不可信";
}

// The future check parses the epoch, so it runs only once the basic checks have passed.
std::string ElementSetFault(const std::string& line1, const std::string& line2,
                            const orbit::DateTime& nowUtc)
{
    std::string fault = ElementSetFault(line1, line2);
    if (fault.empty()) fault = FutureEpochFault(orbit::Tle("", line1, line2).Epoch(), nowUtc);
    return fault;
}

// The offset is taken at the given instant. Worked example: -330 minutes gives the local time
// followed by " -05:30".
std::string ZonedTimeText(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    const int minutes = zone.OffsetAt(utc);
    const int a = minutes < 0 ? -minutes : minutes;
    char offset[16];
    std::snprintf(offset, sizeof offset, " %c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return EpochText(utc.AddMinutes(double(minutes))) + offset;
}

std::string EpochText(const orbit::DateTime& utc)
{
    const orbit::DateTime& t = utc; // whole seconds, the fraction dropped
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(),
                  t.Day(), t.Hour(), t.Minute(), t.Second());
    return text;
}

std::string ResultText(const TargetUpdate& t, const orbit::Zone& zone)
{
    switch (t.result) {
    case UpdateResult::Updated: return "updated";
    case UpdateResult::Current: return "current";
    case UpdateResult::Refused: return "refused: " + t.reason;
    case UpdateResult::Failed: return "failed: " + t.reason;
    case UpdateResult::Waiting:
        return "waiting: until " + ZonedTimeText(t.waitUntilUtc, zone);
    }
    return {};
}

// Makes one entry per complete record, skipping a trailing partial one. The text oldEpoch is set
// whenever the epoch reads, but oldEpochUtc only when the epoch is not too far ahead. A stored
// epoch that fails that test is noted in storedFault and blocks no newer set.
std::vector<TargetUpdate> TargetsOf(const std::vector<std::string>& list,
                                    const orbit::DateTime& nowUtc)
{
    std::vector<TargetUpdate> targets;
    for (size_t k = 0; (k + 1) * kRecordLines <= list.size(); ++k) {
        TargetUpdate t;
        t.record = int(k);
        t.name = list[k * kRecordLines];
        const std::string& line1 = list[k * kRecordLines + 3];
        const std::string& line2 = list[k * kRecordLines + 4];
        t.catnr = CatalogueNumber(line1);
        if (const auto epoch = EpochOf(line1, line2)) {
            t.oldEpoch = EpochText(*epoch);
            t.storedFault = FutureEpochFault(*epoch, nowUtc);
            if (t.storedFault.empty()) t.oldEpochUtc = *epoch;
        }
        targets.push_back(std::move(t));
    }
    return targets;
}

// The order of the tests decides the result: a different catalogue number, then a failed check,
// are Refused; an equal epoch is Current; an older epoch is Refused. Only then are the lines
// copied and the result set to Updated. A target with no usable stored epoch takes any valid
// candidate.
void JudgeCandidate(TargetUpdate& target, const ElementSet& candidate,
                    const orbit::DateTime& nowUtc)
{
    if (candidate.catnr != target.catnr) {
        target.result = UpdateResult::Refused;
        target.reason = "编号为" + std::to_string(candidate.catnr) + "，不是" +
                        std::to_string(target.catnr);
        return;
    }
    const std::string fault = ElementSetFault(candidate.line1, candidate.line2, nowUtc);
    if (!fault.empty()) {
        target.result = UpdateResult::Refused;
        target.reason = fault;
        return;
    }
    const orbit::DateTime epoch = orbit::Tle("", candidate.line1, candidate.line2).Epoch();
    target.newEpoch = EpochText(epoch);
    if (target.oldEpochUtc && epoch == *target.oldEpochUtc) {
        target.result = UpdateResult::Current;
        return;
    }
    if (target.oldEpochUtc && epoch < *target.oldEpochUtc) {
        target.result = UpdateResult::Refused;
        target.reason = "历元" + target.newEpoch + "早于已有的" + target.oldEpoch;
        return;
    }
    target.line1 = candidate.line1;
    target.line2 = candidate.line2;
    target.result = UpdateResult::Updated;
}

// Decides whether a request counts against the courtesy limit. A reply cut off for size counts
// only when its status was 200. A complete reply counts unless it is 407, 502 or 504; 403, 404 and
// other 5xx codes do count.
bool SourceAnswered(platform::NetStatus status, const platform::HttpResponse& reply)
{
    if (status == platform::NetStatus::TooLarge) return reply.statusCode == 200;
    if (status != platform::NetStatus::Ok) return false;
    const int code = reply.statusCode;
    return code != 407 && code != 502 && code != 504;
}

// Network and HTTP problems leave the result Failed. From parsing the body onward, the result is
// Refused. The "no gp data found" text is looked for before the HTML tests, and the reply must
// hold exactly one set.
void JudgeReply(TargetUpdate& target, platform::NetStatus status,
                const platform::HttpResponse& reply, const orbit::DateTime& nowUtc)
{
    using platform::NetStatus;
    target.result = UpdateResult::Failed;
    switch (status) {
    case NetStatus::Ok: break;
    case NetStatus::LookupFailed: target.reason = "找不到数据源服务器(网络不通?)"; return;
    case NetStatus::ConnectFailed: target.reason = "连不上数据源服务器(网络不通?)"; return;
    case NetStatus::TlsFailed: target.reason = "加密连接失败:" + reply.error; return;
    case NetStatus::TooLarge: target.reason = "回复超过大小上限"; return;
    default: target.reason = "接收中断或超时"; return;
    }
    const int code = reply.statusCode;
    if (code == 403) {
        target.reason = "HTTP 403，数据源拒绝了请求(询问过于频繁会被暂时封锁)";
        return;
    }
    if (code == 404) {
        target.reason = "HTTP 404，数据源没有这个地址";
        return;
    }
    if (code == 407) {
        target.reason = "HTTP 407，代理服务器要求登录";
        return;
    }
    if (code >= 500) {
        target.reason = "HTTP " + std::to_string(code) + "，数据源服务器故障";
        return;
    }
    if (code != 200) {
        target.reason = "HTTP " + std::to_string(code);
        return;
    }
    const std::string& body = reply.body;
    if (ContainsNoCase(body, "no gp data found")) {
        target.reason = "数据源没有编号" + std::to_string(target.catnr) + "的轨道参数";
        return;
    }
    if (ContainsNoCase(body, "<html") || ContainsNoCase(body, "<!doctype")) {
        target.reason = "回复是网页，不是轨道参数";
        return;
    }
    const ElementText parsed = ParseElementText(body);
    target.result = UpdateResult::Refused;
    if (!parsed.error.empty()) {
        target.reason = "回复" + parsed.error;
        return;
    }
    if (parsed.sets.size() != 1) {
        target.reason = parsed.sets.empty() ? "回复中没有轨道参数"
                                            : "回复中有" + std::to_string(parsed.sets.size()) +
                                                  "组轨道参数，应为一组";
        return;
    }
    JudgeCandidate(target, parsed.sets.front(), nowUtc);
}

// The same client serves every target. A target whose stored lines give no catalogue number is
// Failed without a request, and options.force skips the courtesy wait.
std::vector<TargetUpdate> FetchPublicElements(const std::vector<std::string>& list,
                                              const std::filesystem::path& dataFolder,
                                              const UpdateOptions& options,
                                              const orbit::DateTime& nowUtc)
{
    std::vector<TargetUpdate> targets = TargetsOf(list, nowUtc);
    const auto courtesyFile = dataFolder / kCourtesyFileName;
    auto times = ReadRequestTimes(courtesyFile);
    const std::string urlTemplate =
        options.urlTemplate.empty() ? DefaultElementUrl() : options.urlTemplate;
    platform::HttpClient client(options.timeouts);
    bool asked = false;
    for (auto& t : targets) {
        if (t.catnr == 0) {
            t.result = UpdateResult::Failed;
            t.reason = "kjz.dat中这一条的轨道根数读不出编号";
            continue;
        }
        const auto last = times.find(t.catnr);
        if (!options.force && last != times.end()) {
            const orbit::DateTime next = last->second.AddHours(kCourtesyHours);
            // A request time in the future (a clock set back) does not block for long.
            if (nowUtc < next && last->second <= nowUtc.AddHours(kCourtesyHours)) {
                t.result = UpdateResult::Waiting;
                t.waitUntilUtc = next;
                t.waitUntil = EpochText(next);
                continue;
            }
        }
        std::string url = urlTemplate;
        // Every "{catnr}" in the template is replaced, not only the first.
        for (size_t at; (at = url.find("{catnr}")) != std::string::npos;)
            url.replace(at, 7, std::to_string(t.catnr));
        platform::HttpRequest request;
        request.url = url;
        request.maxBytes = kMaxElementReply;
        request.caFile = options.caFile;
        platform::HttpResponse reply;
        const platform::NetStatus status = client.Get(request, reply);
        // Only the source's own reply counts: a failed connection, a silent server or a
        // proxy that turned the request away leave the next attempt free.
        if (SourceAnswered(status, reply)) {
            times[t.catnr] = nowUtc;
            asked = true;
        }
        JudgeReply(t, status, reply, nowUtc);
    }
    // The file is rewritten only when at least one request counted. The time stored is the run's
    // nowUtc.
    if (asked) WriteRequestTimes(courtesyFile, times);
    return targets;
}

// A parse error, or a file with no sets, refuses every target and returns them all. Otherwise only
// targets with a matching set in the file are returned, each judged on its newest set that passes
// the checks. Targets with number 0 or with no match are left out.
std::vector<TargetUpdate> ImportElements(const std::vector<std::string>& list,
                                         std::string_view fileText, const orbit::DateTime& nowUtc)
{
    std::vector<TargetUpdate> targets = TargetsOf(list, nowUtc);
    const ElementText parsed = ParseElementText(fileText);
    std::vector<TargetUpdate> out;
    if (!parsed.error.empty() || parsed.sets.empty()) {
        for (auto& t : targets) {
            t.result = UpdateResult::Refused;
            t.reason = parsed.error.empty() ? "文件中没有轨道参数" : "文件" + parsed.error;
        }
        return targets;
    }
    for (auto& t : targets) {
        // A file may hold several sets of one satellite (a history): the newest usable one.
        const ElementSet* best = nullptr;
        std::optional<orbit::DateTime> bestEpoch;
        std::string fault;
        for (const auto& s : parsed.sets) {
            if (s.catnr != t.catnr || t.catnr == 0) continue;
            const std::string f = ElementSetFault(s.line1, s.line2, nowUtc);
            // When no set of this target passes, the last failing set's message is reported.
            if (!f.empty()) {
                fault = "文件第" + std::to_string(s.lineNumber) + "行起的一组:" + f;
                continue;
            }
            const orbit::DateTime e = orbit::Tle("", s.line1, s.line2).Epoch();
            if (!bestEpoch || *bestEpoch < e) {
                best = &s;
                bestEpoch = e;
            }
        }
        if (best) {
            JudgeCandidate(t, *best, nowUtc);
        } else if (!fault.empty()) {
            t.result = UpdateResult::Refused;
            t.reason = fault;
        } else {
            continue;
        }
        out.push_back(std::move(t));
    }
    return out;
}

// With nothing Updated, the caller's list comes back unchanged and unsaved. Each Updated target is
// looked up by catalogue number in the file as it is now. A target that is gone is Refused, and
// one whose stored epoch is equal or newer becomes Current. Otherwise the changed list must load
// before it is taken; the next update then builds on it.
SaveOutcome SaveUpdatedElements(const std::vector<std::string>& list,
                                std::vector<TargetUpdate>& updates, const LoadTargetFn& loadTarget,
                                const std::filesystem::path& elementFile,
                                const orbit::DateTime& nowUtc)
{
    SaveOutcome out;
    out.list = list;
    const bool any = std::any_of(updates.begin(), updates.end(), [](const TargetUpdate& t) {
        return t.result == UpdateResult::Updated;
    });
    if (!any) return out;
    // Only entries still Updated are turned to Failed, so earlier Refused and Current results keep
    // their reasons.
    auto failAll = [&updates](const std::string& why) {
        for (auto& t : updates) {
            if (t.result != UpdateResult::Updated) continue;
            t.result = UpdateResult::Failed;
            t.reason = std::string(kSaveFailed) + " " + why;
        }
    };
    // Read, change and replace under the lock, so that two saves at once both keep theirs.
    const platform::FileLock lock(elementFile);
    if (!lock.Held()) {
        failAll("kjz.dat正被另一个程序保存，或它所在的文件夹不能写入");
        return out;
    }
    auto bytes = platform::ReadFileBytes(elementFile);
    const auto stored = bytes ? platform::ReadLines(elementFile, true) : std::nullopt;
    // A kjz.dat that vanished is written whole from the list this run read.
    if (stored)
        out.list = *stored;
    else
        bytes.reset();
    const std::vector<TargetUpdate> present = TargetsOf(out.list, nowUtc);
    for (auto& t : updates) {
        if (t.result != UpdateResult::Updated) continue;
        const auto at = std::find_if(present.begin(), present.end(), [&t](const TargetUpdate& p) {
            return p.catnr == t.catnr && t.catnr != 0;
        });
        if (at == present.end()) {
            t.result = UpdateResult::Refused;
            t.reason = "kjz.dat中已没有这个目标(另一个程序改动了它)";
            continue;
        }
        const orbit::DateTime epoch = orbit::Tle("", t.line1, t.line2).Epoch();
        if (at->oldEpochUtc && !(*at->oldEpochUtc < epoch)) {
            t.result = UpdateResult::Current; // another run saved this set or a newer one
            t.oldEpoch = at->oldEpoch;
            continue;
        }
        std::vector<std::string> trial = out.list;
        trial[size_t(at->record) * kRecordLines + 3] = t.line1;
        trial[size_t(at->record) * kRecordLines + 4] = t.line2;
        if (!loadTarget || loadTarget(trial, at->record) != 1) {
            t.result = UpdateResult::Refused;
            t.reason = "新的轨道参数无法载入";
            continue;
        }
        t.record = at->record;
        out.list = std::move(trial);
        out.changed = true;
        // A splice that cannot find the record gives nullopt, and the final write then falls back
        // to the line list.
        if (bytes) bytes = SpliceElementLines(*bytes, t.record, t.line1, t.line2);
    }
    if (!out.changed) return out;
    // Writing the spliced bytes keeps the file's other bytes and line ends exactly as they were.
    out.saved = bytes ? platform::WriteFileAtomic(elementFile, *bytes)
                      : platform::WriteLinesAtomic(elementFile, out.list, true);
    if (!out.saved) failAll("无法写入kjz.dat(磁盘已满或没有写入权限?)");
    return out;
}

// Returns 0 only for a non-empty list whose every entry is Updated or Current; Waiting, Refused
// and Failed all give 1.
int UpdateExitCode(const std::vector<TargetUpdate>& updates)
{
    if (updates.empty()) return 1;
    for (const auto& t : updates)
        if (t.result != UpdateResult::Updated && t.result != UpdateResult::Current) return 1;
    return 0;
}

// Builds its parts in the order updated, current, waiting, problems, joined by ";". The text is
// red when anything failed or a current set is older than kOldCurrentDays, green when something
// was updated, and black otherwise. An empty list and saveFailed each return their own fixed
// message instead.
StatusText UpdateStatusText(const std::vector<TargetUpdate>& updates, bool saveFailed,
                            int zoneMinutes, const orbit::DateTime& nowUtc)
{
    std::string updated, current, waiting, problems;
    bool oldCurrent = false;
    for (const auto& t : updates) {
        switch (t.result) {
        case UpdateResult::Updated: updated += (updated.empty() ? "" : "、") + t.name; break;
        case UpdateResult::Current: {
            // The source's newest set may itself be old: the age says how far to trust it.
            std::string text = t.name;
            // A zero nowUtc gives "已是最新" with no age. Below 9.95 days the age shows one decimal,
            // so 9.96 prints as "10" rather than "10.0".
            if (t.oldEpochUtc && nowUtc.Ticks() != 0) {
                const double days = (nowUtc - *t.oldEpochUtc).TotalDays();
                char age[32];
                std::snprintf(age, sizeof age, days < 9.95 ? "%.1f" : "%.0f", days);
                text += "已是数据源最新的,但已" + std::string(age) + "天";
                oldCurrent = oldCurrent || days > kOldCurrentDays;
            } else {
                text += "已是最新";
            }
            current += (current.empty() ? "" : ";") + text;
            break;
        }
        case UpdateResult::Waiting: {
            const orbit::DateTime local = t.waitUntilUtc.AddMinutes(double(zoneMinutes));
            char text[64];
            std::snprintf(text, sizeof text, "%d:%02d", local.Hour(), local.Minute());
            // Only the first waiting target's time is shown, as local hour and minute.
            if (waiting.empty())
                waiting = "两小时内已向数据源请求过," + std::string(text) + "以后才能再次刷新";
            break;
        }
        case UpdateResult::Refused:
        case UpdateResult::Failed:
            problems += (problems.empty() ? "" : ";") + t.name + ":" + t.reason;
            break;
        }
    }
    if (updates.empty()) return {"文件中没有与已有目标编号相同的轨道参数", kColourRed};
    if (saveFailed)
        return {"获得轨道参数成功,重新计算,但保存轨道参数文件kjz.dat失败", kColourRed};
    std::string text;
    auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += ";";
        text += part;
    };
    if (!updated.empty()) add("轨道参数已更新(" + updated + "),重新计算");
    add(current);
    add(waiting);
    add(problems.empty() ? std::string() : "未更新:" + problems);
    const uint32_t colour = !problems.empty() || oldCurrent ? kColourRed
                            : !updated.empty()              ? kColourGreen
                                                            : kColourBlack;
    return {text, colour};
}

// Microseconds since the Unix epoch, added to 1970-01-01.
orbit::DateTime UtcNow()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return orbit::DateTime(1970, 1, 1).AddMicroseconds(double(us));
}

} // namespace netservice
