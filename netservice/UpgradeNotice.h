// Upgrade notice: fetch the notice page, open its RSA-signed blocks, and decide what the
// window does with them. The decisions are pure functions; the window carries them out.
#pragma once

#include "platform/HttpClient.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace netservice {

inline constexpr int kProgramVersion = 20221112;
// Latest versions at or beyond this are taken as garbage rather than as a notice.
inline constexpr int kVersionLimit = 21100225;
inline constexpr size_t kMaxNoticeBytes = 10000;
inline constexpr size_t kPlaintextBytes = 60;
inline constexpr size_t kMaxSignatureText = 300;
inline constexpr const char* kPublicExponent = "65537";

using Plaintext = std::array<uint8_t, kPlaintextBytes>;

// CRC-16/XMODEM (polynomial 0x1021, initial 0, MSB first, no reflection) XOR 0x2010.
uint16_t NoticeChecksum(std::span<const uint8_t> bytes);

// The plaintext of the block between the first openTag and the first closeTag of the
// buffer, checked against the modulus (128 hex digits) and the checksum; nullopt on any
// failure, including an arithmetic failure of the number package.
std::optional<Plaintext> OpenSignedBlock(std::string_view noticeBuffer, std::string_view openTag,
                                         std::string_view closeTag, std::string_view modulusHex);

struct NoticeFetchResult {
    int code = 0;       // 1 when a reply was received, else the download's network codes
    std::string buffer; // the whole reply (status line and headers included), cut at the first NUL
};

NoticeFetchResult FetchNotice(const std::string& host, uint16_t port,
                              platform::NetTimeouts timeouts = {});

// Block 1, read from an opened plaintext.
struct NoticeBlock {
    int kind = 0;
    int32_t latest = 0;
    int32_t forcedUpTo = 0;
    std::string textGbk; // bytes 10-57 up to the first NUL
};
NoticeBlock ReadNoticeBlock(const Plaintext& p);

struct UpgradeNoticeDecision {
    bool accepted = false; // block 1 opened and its version lies in the window
    bool forced = false;   // the dialog in its must-upgrade form; the window closes after it
    int latest = 0;
    int forcedUpTo = 0;             // as written to the cache: the forced-up-to version or 0
    std::string currentVersionText; // "20221112"
    std::string latestText;
    std::string noticeText;    // UTF-8, for the dialog
    std::string noticeTextGbk; // as signed, for the cache
    bool writeCache = false;   // write sj.dat (CacheFileBytes) before anything is shown
    bool showDialog = false;   // false when this version was already shown and dismissed
    std::string upgradePage;   // "http://" + host + "/sjxz.htm"
};

// cachedLatest: line 1 of sj.dat as an integer, nullopt when missing or unreadable.
UpgradeNoticeDecision DecideUpgradeNotice(std::string_view noticeBuffer,
                                          std::string_view modulusHex,
                                          std::optional<long long> cachedLatest,
                                          const std::string& dataHost);

// sj.dat: latest version, forced-up-to version or "0", notice text (GBK), CR LF lines.
std::string CacheFileBytes(const UpgradeNoticeDecision& d);
// Line 1 of sj.dat as an integer.
std::optional<long long> ReadCachedLatest(const std::filesystem::path& cacheFile);

// What follows the dialog. choice: 0 = remind next time, 1 = don't remind again.
enum class AfterNoticeDialog { CloseWindow, DeleteCache, KeepCache };
AfterNoticeDialog AfterUpgradeDialog(bool forced, int choice);

// Blocks 2 and 3 together: the server fields (UTF-8).
struct ServerFields {
    std::string host;
    std::string requestLine;
    std::string dataTag; // as sent, at most 10 bytes
};
std::optional<ServerFields> ReadServerBlocks(std::string_view noticeBuffer,
                                             std::string_view modulusHex);

struct ServerBlockDecision {
    bool accepted = false;  // both blocks opened
    bool changed = false;   // the fields differ from the current ones
    std::string newDataTag; // dataTag to store (first 9 bytes of the sent tag)
    bool saveSettings = false;
    bool startDownload = false; // automatic update on and no download running
};
ServerBlockDecision DecideServerBlock(std::string_view noticeBuffer, std::string_view modulusHex,
                                      const std::string& dataHost, const std::string& requestLine,
                                      const std::string& dataTag, bool autoUpdate,
                                      bool refreshEnabled);

} // namespace netservice
