// Fresh element sets for the targets of kjz.dat: from the public source (one request per
// target, at most one per two hours) or from an element file the user imports. Whatever
// arrives is checked in full and loaded before a byte of kjz.dat changes; only the refreshed
// records' element lines are replaced, every other byte of the file stays.
#pragma once

#include "netservice/ElementDownload.h"
#include "orbit/DateTime.h"
#include "orbit/Zone.h"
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
// Operators publish sets at most about two weeks ahead; a set dated further after the host's
// clock is a fault (or a clock far off) and would stop every search and every later refresh.
inline constexpr int kMaxDaysAhead = 30;

orbit::DateTime UtcNow();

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

// Every check an element set must pass to be used: ASCII only, lengths, checksums, every
// field the element reader checks, an epoch inside the calendar, and a propagator that
// builds. Empty when the set is usable, else the reason.
std::string ElementSetFault(const std::string& line1, const std::string& line2);
// The same, and an epoch no more than kMaxDaysAhead days after nowUtc.
std::string ElementSetFault(const std::string& line1, const std::string& line2,
                            const orbit::DateTime& nowUtc);
// Why an epoch lies too far after the clock to be believed, or empty.
std::string FutureEpochFault(const orbit::DateTime& epoch, const orbit::DateTime& nowUtc);

std::string EpochText(const orbit::DateTime& utc); // "yyyy-mm-dd hh:mm:ss"

// "updated", "current", "refused: …", "failed: …", "waiting: until yyyy-mm-dd hh:mm:ss
// +08:00" (the wait's end in the given zone, with its offset).
std::string ResultText(const TargetUpdate& t, const orbit::Zone& zone);

// The targets of a kjz.dat list (UTF-8 lines), each with its catalogue number and epoch.
// A record whose element lines do not read gets catnr 0 and an empty epoch. A stored set
// dated too far after nowUtc keeps its epoch text but counts as broken (no oldEpochUtc, and
// storedFault says why), so that any usable set replaces it.
std::vector<TargetUpdate> TargetsOf(const std::vector<std::string>& list,
                                    const orbit::DateTime& nowUtc = UtcNow());

// Judges one candidate set for a target: same catalogue number, usable, not dated too far
// after nowUtc, newer epoch.
void JudgeCandidate(TargetUpdate& target, const ElementSet& candidate,
                    const orbit::DateTime& nowUtc = UtcNow());

// Judges one reply of the public source for a target.
void JudgeReply(TargetUpdate& target, platform::NetStatus status,
                const platform::HttpResponse& reply, const orbit::DateTime& nowUtc = UtcNow());

// A reply that came from the source itself: only such a reply starts the two-hour wait. No
// reply at all, a proxy's demand for credentials (407) or a gateway that could not reach the
// source (502, 504) leave the next attempt free.
bool SourceAnswered(platform::NetStatus status, const platform::HttpResponse& reply);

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
                                         std::string_view fileText,
                                         const orbit::DateTime& nowUtc = UtcNow());

struct SaveOutcome {
    bool changed = false;  // some record was updated and the list below differs
    bool saved = false;    // kjz.dat replaced
    std::vector<std::string> list; // the new list (UTF-8 lines), as kjz.dat now holds it
};

// The text that starts the reason of every row whose set could not be saved.
inline constexpr const char* kSaveFailed = "保存失败";

// Puts every Updated set into kjz.dat. Under the file's lock it reads kjz.dat again and
// changes only the records of the refreshed targets (found by catalogue number), so that
// what another process saved meanwhile stays; a target that now holds a set at least as new
// turns Current. loadTarget must accept each changed record of the new list, else that
// target turns Refused. kjz.dat keeps every byte but the replaced element lines. When the
// file cannot be saved, every Updated row turns Failed with a reason "保存失败 …"; the list
// returned still holds the new sets (the window may use them until it closes).
SaveOutcome SaveUpdatedElements(const std::vector<std::string>& list,
                                std::vector<TargetUpdate>& updates, const LoadTargetFn& loadTarget,
                                const std::filesystem::path& elementFile,
                                const orbit::DateTime& nowUtc = UtcNow());

// 0 when every target is updated or current, 1 otherwise (also for an empty result).
int UpdateExitCode(const std::vector<TargetUpdate>& updates);

// The status line after an update or import, and its colour. A set that is already the
// source's newest is said with its age at nowUtc ("CSS已是数据源最新的,但已196天"), in red
// past kOldCurrentDays.
inline constexpr double kOldCurrentDays = 3.0;
StatusText UpdateStatusText(const std::vector<TargetUpdate>& updates, bool saveFailed,
                            int zoneMinutes, const orbit::DateTime& nowUtc = {});

// "yyyy-mm-dd hh:mm:ss +08:00": an instant in a zone, saying the zone.
std::string ZonedTimeText(const orbit::DateTime& utc, const orbit::Zone& zone);

} // namespace netservice
