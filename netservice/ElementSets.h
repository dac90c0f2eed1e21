// Fresh element sets for the targets of kjz.dat: from the public source (one request per
// target, at most one per two hours) or from an element file the user imports. Whatever
// arrives is checked in full and loaded before a byte of kjz.dat changes; only the refreshed
// records' element lines are replaced, every other byte of the file stays.
#pragma once

#include "netservice/ElementDownload.h"
#include "orbit/DateTime.h"
#include "platform/HttpClient.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netservice {

// The built-in public source; "{catnr}" becomes each target's catalogue number.
std::string DefaultElementUrl();
inline constexpr int kCourtesyHours = 2;       // the source blocks clients that ask more often
inline constexpr size_t kMaxElementReply = 20000; // one set is some 170 bytes
inline constexpr size_t kMaxElementFile = 4000000;
inline constexpr const char* kCourtesyFileName = "gxsj.dat";

// One set as read from a text: name line (blanks trimmed, may be empty) and element lines.
struct ElementSet {
    std::string name;
    std::string line1, line2;
    unsigned catnr = 0;
    int lineNumber = 0; // of line 1 in the text, from 1
};

struct ElementText {
    std::vector<ElementSet> sets;
    std::string error; // the first fault, naming its line; empty when the text is sound
};

// Two- or three-line sets, LF, CR LF or CR, names padded with blanks, blank lines between.
// Every element line must pass the modulo-10 checksum.
ElementText ParseElementText(std::string_view text);

// Column 69 of an element line: the sum of its digits, minus signs counting 1, modulo 10.
int ElementChecksum(std::string_view line);

// Every check an element set must pass to be used: lengths, checksums, every field the
// element reader checks, an epoch inside the calendar, and a propagator that builds.
// Empty when the set is usable, else the reason.
std::string ElementSetFault(const std::string& line1, const std::string& line2);

std::string EpochText(const orbit::DateTime& utc); // "yyyy-mm-dd hh:mm:ss"

// "updated", "current", "refused: …", "failed: …", "waiting: until …".
std::string ResultText(const TargetUpdate& t);

// The targets of a kjz.dat list (UTF-8 lines), each with its catalogue number and epoch.
// A record whose element lines do not read gets catnr 0 and an empty epoch.
std::vector<TargetUpdate> TargetsOf(const std::vector<std::string>& list);

// Judges one candidate set for a target: same catalogue number, usable, newer epoch.
void JudgeCandidate(TargetUpdate& target, const ElementSet& candidate);

// Judges one reply of the public source for a target.
void JudgeReply(TargetUpdate& target, platform::NetStatus status,
                const platform::HttpResponse& reply);

struct UpdateOptions {
    std::string urlTemplate; // empty: DefaultElementUrl()
    std::string caFile;
    bool force = false; // ignore the two-hour wait
    platform::NetTimeouts timeouts{std::chrono::milliseconds(10000),
                                   std::chrono::milliseconds(20000)};
};

// Asks the public source for each target of the list. Reads and writes the courtesy file in
// dataFolder; touches nothing else. Runs on a worker thread.
std::vector<TargetUpdate> FetchPublicElements(const std::vector<std::string>& list,
                                              const std::filesystem::path& dataFolder,
                                              const UpdateOptions& options,
                                              const orbit::DateTime& nowUtc);

// Matches the sets of an element file to the targets of the list. Targets without a set in
// the file are left out of the result. A fault anywhere in the file refuses every target.
std::vector<TargetUpdate> ImportElements(const std::vector<std::string>& list,
                                         std::string_view fileText);

struct SaveOutcome {
    bool changed = false;  // some record was updated and the list below differs
    bool saved = false;    // kjz.dat replaced
    std::vector<std::string> list; // the new list (UTF-8 lines)
};

// Puts every Updated set into the list and into kjz.dat, after loadTarget accepted each
// updated record of the new list. A record that does not load turns into Refused and is not
// taken. kjz.dat keeps every byte but the replaced element lines.
SaveOutcome SaveUpdatedElements(const std::vector<std::string>& list,
                                std::vector<TargetUpdate>& updates,
                                const LoadTargetFn& loadTarget,
                                const std::filesystem::path& elementFile);

// 0 when every target is updated or current, 1 otherwise (also for an empty result).
int UpdateExitCode(const std::vector<TargetUpdate>& updates);

// The status line after an update or import, and its colour. A set that is already the
// source's newest is said with its age at nowUtc ("CSS已是数据源最新的,但已196天"), in red
// past kOldCurrentDays.
inline constexpr double kOldCurrentDays = 3.0;
StatusText UpdateStatusText(const std::vector<TargetUpdate>& updates, bool saveFailed,
                            int zoneMinutes, const orbit::DateTime& nowUtc = {});

orbit::DateTime UtcNow();

} // namespace netservice
