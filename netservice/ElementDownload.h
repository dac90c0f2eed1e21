// Element download: fetch the element list from the data server, check it, turn its
// scrambled element lines into plain ones, and hand it to the tracking state.
// Everything here is free of window code; the window shows DownloadOutcomeText.
#pragma once

#include "netservice/ElementUpdate.h"
#include "orbit/DateTime.h"
#include "platform/HttpClient.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace netservice {

// Result codes of a download. -2..-9 mean "no network", -10 and below a server fault.
namespace download {
inline constexpr int kOk = 1;
inline constexpr int kSocketFailed = -1;
inline constexpr int kLookupFailed = -2;
inline constexpr int kConnectFailed = -3;
inline constexpr int kSendFailed = -4;
inline constexpr int kNoReplyMark = -5;   // the first reply holds no "|"
inline constexpr int kReceiveFailed = -6; // time-out or connection lost while receiving
inline constexpr int kNoListStart = -30;  // the list reply holds no "中国空间站"
inline constexpr int kTooFewLines = -31;
inline constexpr int kNotWholeRecords = -32; // line count not a multiple of 7
inline constexpr int kBadFirstElementLine = -33;
inline constexpr int kBadSecondElementLine = -34;
inline constexpr int kLoadFailed = -35;
inline constexpr int kReplyTooLarge = -36; // a reply longer than kMaxReplyBytes
inline constexpr int kServerStatus = -37;  // a reply other than 200 (a server error page)
} // namespace download

inline constexpr size_t kMaxReplyBytes = 200000;
inline constexpr size_t kElementLineLength = 69;
inline constexpr size_t kRecordLines = 7;

// Shared with the data server: ten position pairs (0-based, all below 61 so that every
// line long enough to be swapped holds them), the substitution constant (a lower-case
// letter c stands for the character 154 - c: "a".."j" for "9".."0", "l" for ".", "m" for
// "-", "o" for "+") and the letter that stands for a blank. "O" never occurs in an element
// line: international designators and catalogue numbers leave out I and O.
inline constexpr std::array<std::pair<int, int>, 10> kSwapTable{{{1, 56},
                                                                 {4, 30},
                                                                 {7, 49},
                                                                 {10, 38},
                                                                 {13, 60},
                                                                 {17, 44},
                                                                 {22, 53},
                                                                 {26, 35},
                                                                 {33, 58},
                                                                 {41, 47}}};
inline constexpr int kSubstitutionConstant = 154;
inline constexpr char kBlankLetter = 'O';

std::string UnscrambleElementLine(std::string_view line);
// The data server's side. nullopt when the line holds a character the scrambled form cannot
// carry (a lower-case letter or the blank letter) or is not ASCII.
std::optional<std::string> ScrambleElementLine(std::string_view line);

// A download's outcome: a result code and, for kOk, the checked list with plain element
// lines, as UTF-8 lines in element-file layout.
struct ElementListResult {
    ElementListResult(int resultCode = 0, std::vector<std::string> listLines = {})
        : code(resultCode), lines(std::move(listLines))
    {
    }
    int code = 0;
    std::vector<std::string> lines;
    // Asked of the public source instead (no data server): what became of each target.
    bool publicSource = false;
    std::vector<TargetUpdate> updates;
};

// "GET http://<host>/kjz.txt HTTP/1.1", the built-in request line of the list.
std::string DefaultRequestLine(const std::string& host);

// The checks on the list reply (GBK bytes, cut at the first NUL by the caller): find
// "中国空间站", split into lines, check the records and unscramble their element lines.
ElementListResult CheckElementList(std::string_view replyText);

// A request as the data server expects it: the request line's absolute target sent as
// written, "Host:<host>".
platform::HttpRequest DataServerRequest(const std::string& host, uint16_t port,
                                        const std::string& requestLine, size_t maxBytes);

// The whole exchange: "/kjz.aspx" then the list, on one connection (a new one when the
// server closed the first). Runs on a worker thread; touches no shared state.
ElementListResult FetchElementList(const std::string& host, uint16_t port,
                                   const std::string& requestLine = {},
                                   platform::NetTimeouts timeouts = {});

// Takes record `index` of a list (UTF-8 lines) into the current element set: 1 on success,
// -35 when the record cannot be loaded. Provided by the tracking state.
using LoadTargetFn = std::function<int(const std::vector<std::string>& list, int index)>;

struct ApplyOutcome {
    int result = 0;                 // 1 or -35
    int index = 0;                  // record that was loaded and is to be selected
    std::vector<std::string> names; // line 1 of every record, for the chooser
    bool saved = false;             // kjz.dat replaced
    std::string problem;            // which record failed its checks, and why
    std::vector<std::string> list;  // what is now in use: the list and the kept records
    std::vector<std::string> kept;  // names of stored targets the list lacked, kept as they were
};

orbit::DateTime UtcNow();

// Checks every record of the checked list (the element checks, an epoch at most
// kMaxDaysAhead days after nowUtc, and tryRecord, which loads a record on a scratch state),
// then, under kjz.dat's lock, adds the stored targets the list lacks, loads the selected
// record (selectedIndex < 0: none; beyond the list: 0) and replaces the element file
// atomically. Any failed check or load changes nothing and names the record.
ApplyOutcome ApplyElementList(const std::vector<std::string>& list, int selectedIndex,
                              const LoadTargetFn& loadTarget,
                              const std::filesystem::path& elementFile,
                              const LoadTargetFn& tryRecord,
                              const orbit::DateTime& nowUtc = UtcNow());

// Colours as 0xRRGGBB.
inline constexpr uint32_t kColourBlack = 0x000000;
inline constexpr uint32_t kColourRed = 0xFF0000;
inline constexpr uint32_t kColourGreen = 0x008000;

struct StatusText {
    std::string text; // UTF-8
    uint32_t colour = kColourBlack;
};

StatusText DownloadBusyText();
// The status line after a download. elementDate and today are whole local day numbers;
// saveFailed tells that the new list is in use but kjz.dat could not be replaced.
StatusText DownloadOutcomeText(int result, int elementDate, int today, bool saveFailed = false);

} // namespace netservice
